// Index pages: what the writer encodes, the format layer decodes to the same
// entries (leaves and intermediate pages, with and without a shared prefix,
// including entries whose pointers begin in that prefix), and the damage
// that makes a page malformed is an Error naming it.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "jet/format/IndexPage.h"
#include "jet/write/IndexTree.h"

namespace tolvane::jet {
namespace {

// kTdef is the owner written into the page and read back by owner(); kPage is the page's own
// number, which the link checks compare against.
constexpr uint32_t kTdef = 24;
constexpr uint32_t kPage = 30;

// A node of `count` ascending entries of `length` key bytes: `shared`
// bytes 0x41, then the entry's number big-endian. Rows lie on pages 40 on,
// children on pages 100 on.
write::IndexNode node(bool leaf, std::size_t count, std::size_t length, std::size_t shared) {
    write::IndexNode n;
    n.page = kPage;
    n.leaf = leaf;
    n.prev = 7;
    n.next = 9;
    // Only an intermediate page has a tail link, so a leaf stores 0.
    n.tail = leaf ? 0 : 11;
    n.unknown26 = 0x2A;
    for (std::size_t i = 0; i < count; ++i) {
        Bytes key(length, 0x41);
        // Only the low 32 bits of i are spread over the last four bytes, and higher positions get
        // 0, so keys ascend with i. For length 5 and shared 0, entry 3 is 00 00 00 00 03; with
        // shared equal to length (the 800-key case) every key is just 0x41 bytes.
        for (std::size_t b = shared; b < length; ++b) {
            const std::size_t shift = 8 * (length - 1 - b);
            key[b] = shift < 32 ? uint8_t(i >> shift) : 0;
        }
        // The row pointer puts the page in the upper bits and a row number below 5 in the low
        // byte; i = 7 gives page 47, row 2, which is 0x2F02. Only intermediate entries get a
        // child, 100 + i.
        n.entries.push_back({key, uint32_t((40 + i) << 8 | (i % 5)), leaf ? 0 : uint32_t(100 + i)});
    }
    return n;
}

TEST(JetIndexPage, DecodesWhatTheWriterEncodes) {
    struct Case {
        const char* what;
        write::IndexNode n;
    };
    const std::vector<Case> cases = {
        {"an empty leaf", node(true, 0, 5, 0)},
        {"a leaf without a prefix", node(true, 40, 5, 0)},
        {"a leaf whose 129-byte keys share a prefix", node(true, 30, 129, 120)},
        {"an intermediate page whose keys share a prefix", node(false, 27, 129, 120)},
        {"a leaf of 800 equal keys", node(true, 800, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<uint8_t, kPageSize> bytes{};
        encodeIndexPage(c.n, kTdef, bytes.data());
        // A count of 1000 pages covers every link the nodes make: prev 7, next 9, tail 11, rows up
        // to 839 and children up to 126.
        const IndexPage page(bytes.data(), kPage, 1000);
        EXPECT_EQ(page.leaf(), c.n.leaf);
        EXPECT_EQ(page.owner(), kTdef);
        EXPECT_EQ(page.prev(), c.n.prev);
        EXPECT_EQ(page.next(), c.n.next);
        EXPECT_EQ(page.tail(), c.n.tail);
        EXPECT_EQ(page.unknown26(), c.n.unknown26);
        ASSERT_EQ(page.size(), c.n.entries.size());
        // key() rebuilds the whole key, shared prefix included, into the one reused vector.
        std::vector<uint8_t> key;
        for (std::size_t i = 0; i < page.size(); ++i) {
            page.key(i, key);
            const IndexEntry& e = c.n.entries[i];
            ASSERT_EQ(key, e.key.bytes()) << "entry " << i;
            EXPECT_EQ(page.rowPointer(i), e.row) << "entry " << i;
            if (!c.n.leaf) {
                EXPECT_EQ(page.child(i), e.child) << "entry " << i;
            }
        }
    }
}

// Other writers may share pointer bytes too: the second entry below
// stores only its row number.
TEST(JetIndexPage, AnEntrysPointersMayBeginInTheSharedPrefix) {
    std::array<uint8_t, kPageSize> bytes{};
    bytes[0] = page_type::kIndexLeaf;
    // Five key bytes, then the pointer: a three-byte big-endian page 0x64 and a row byte 0.
    const uint8_t first[] = {0x7F, 1, 2, 3, 4, 0, 0, 0x64, 0};
    std::memcpy(bytes.data() + index_page::kEntries, first, sizeof first);
    bytes[index_page::kEntries + sizeof first] = 1;
    // A prefix of 8 bytes covers the key and the first three pointer bytes, so the one byte 1
    // after the first entry is the second entry: page 0x64, row 1.
    putLe16(bytes.data() + index_page::kPrefixLength, 8);
    // Each set bit marks where an entry ends, with bit end % 8 of byte end / 8; here the ends are
    // 9 and 10.
    for (const std::size_t end : {sizeof first, sizeof first + 1})
        bytes[index_page::kEntryBitmap + end / 8] |= uint8_t(1 << (end % 8));
    // The page count 200 puts page 0x64, which is 100, inside the file.
    const IndexPage page(bytes.data(), kPage, 200);
    ASSERT_EQ(page.size(), 2u);
    std::vector<uint8_t> key;
    page.key(1, key);
    EXPECT_EQ(key, (std::vector<uint8_t>{0x7F, 1, 2, 3, 4}));
    EXPECT_EQ(page.rowPointer(0), 0x64u << 8);
    EXPECT_EQ(page.rowPointer(1), 0x64u << 8 | 1);
}

TEST(JetIndexPage, DamageMakesThePageMalformed) {
    std::array<uint8_t, kPageSize> sound{};
    encodeIndexPage(node(false, 27, 129, 120), kTdef, sound.data());
    // Damage is placed relative to where the sound first entry ends.
    const std::size_t firstEnd = 129 + index_page::kNodePointer;  // the first entry's end offset
    struct Case {
        const char* what;
        std::function<void(uint8_t*)> damage;
        uint32_t pageCount;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"a data page", [](uint8_t* p) { p[0] = page_type::kData; }, 0, "page 30 is not an index page (page type 1)"},
        {"an entry ending past the page", [](uint8_t* p) { p[index_page::kEntryBitmap + 452] = 0x80; }, 0,
         "an entry ends past the page"},
        {"an entry ending at offset 0",
         [](uint8_t* p) {
             // With the prefix at 0, setting bit 0 marks an entry that ends at offset 0 and so
             // holds no bytes.
             putLe16(p + index_page::kPrefixLength, 0);
             p[index_page::kEntryBitmap] |= 1;
         },
         0, "an entry of 0 bytes is too short"},
        {"a prefix longer than the first entry",
         [](uint8_t* p) { putLe16(p + index_page::kPrefixLength, uint16_t(firstEnd + 1)); }, 0,
         "its prefix is longer than its first entry"},
        {"an entry too short for its pointers",
         [&](uint8_t* p) {
             // The prefix is zeroed so that nothing is borrowed, and a new end 3 bytes after the
             // first leaves a second entry too short for its pointers.
             putLe16(p + index_page::kPrefixLength, 0);
             p[index_page::kEntryBitmap + (firstEnd + 3) / 8] |= uint8_t(1 << ((firstEnd + 3) % 8));
         },
         0, "an entry of 3 bytes is too short"},
        {"a link past the end", [](uint8_t* p) { putLe32(p + index_page::kNextPage, 200); }, 200,
         "it links to a page outside the file or to itself"},
        {"a link to itself", [](uint8_t* p) { putLe32(p + index_page::kPrevPage, kPage); }, 200,
         "it links to a page outside the file or to itself"},
        {"a child past the end", [](uint8_t* p) { putBe32(p + index_page::kEntries + 129 + 4, 200); }, 200,
         "an entry names child page 200"},
        {"a row on page 0", [](uint8_t* p) { putBe24(p + index_page::kEntries + 129, 0); }, 200,
         "an entry names a row on page 0"},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so no two kinds of damage ever mix.
        std::array<uint8_t, kPageSize> bytes = sound;
        c.damage(bytes.data());
        std::string error;
        try {
            IndexPage(bytes.data(), kPage, c.pageCount);
        } catch (const Error& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        // Cases with a count of 0 fail on the layout alone; only the pointer cases go on to the
        // check without the file's size.
        if (c.pageCount == 0) continue;
        // Without the file's size, pointers are not judged.
        EXPECT_NO_THROW(IndexPage(bytes.data(), kPage)) << c.what;
    }
}

}  // namespace
}  // namespace tolvane::jet

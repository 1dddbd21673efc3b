// Damaged copies of fixtures give an Error, never a crash, a hang or a read
// outside a page (the sanitizer build checks the last).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "jet/format/DataPage.h"
#include "jet/read/Database.h"
#include "jet/read/UsageMap.h"
#include "jet/file/File.h"
#include "ReadWholeDatabase.h"
#include "support/TestPaths.h"

namespace tolvane::jet {
namespace {

using test::jetFixture;
using test::readFile;
using test::TempDir;
using test::writeFile;

// The first error of reading everything in `file`, or "".
std::string readEverything(const std::filesystem::path& file) {
    // readWholeDatabase either returns, which gives an empty string, or throws. Only Error is
    // caught here, so any other exception escapes and fails the calling test.
    try {
        readWholeDatabase(file.string());
        return "";
    } catch (const Error& e) {
        // The message text is what the tests search for fragments such as a page number or "past
        // the end".
        return e.what();
    }
}

// The undamaged fixtures must read with no error at all, so an error in the tests below comes from
// the bytes those tests change and not from the fixture.
TEST(JetDamagedFiles, EveryFixtureReadsCleanly) {
    TOLVANE_NEED_JET_FIXTURE("");
    for (const char* f : {"jackcess-hash-3000.mdb", "test2V2000.mdb", "overflowTestV2000.mdb"}) {
        EXPECT_EQ(readEverything(jetFixture(f)), "") << f;
    }
}

TEST(JetDamagedFiles, TruncatedFilesNameThePageThatIsMissing) {
    TOLVANE_NEED_JET_FIXTURE("jackcess-hash-3000.mdb");
    const std::string original = readFile(jetFixture("jackcess-hash-3000.mdb"));
    TempDir dir;
    const auto copy = dir / "truncated.mdb";
    struct Case {
        std::size_t size;
        const char* message;
    };
    // The first three sizes are expected to fail on open as not a Jet 4 database. The copies of
    // 120 pages, and of 140 pages plus 5 stray bytes, must instead fail with a "past the end"
    // message.
    for (const Case& c : {Case{0, "not a Jet 4 database"}, Case{100, "not a Jet 4 database"},
                          Case{2 * kPageSize + 17, "not a Jet 4 database"},
                          Case{120 * kPageSize, "past the end"}, Case{140 * kPageSize + 5, "past the end"}}) {
        writeFile(copy, original.substr(0, c.size));
        const std::string error = readEverything(copy);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.size << ": " << error;
    }
    // Every page boundary: never a crash.
    for (std::size_t pages = 3; pages < original.size() / kPageSize; pages += 7) {
        writeFile(copy, original.substr(0, pages * kPageSize));
        readEverything(copy);
    }
}

// Each byte of the encoded definition on its first page is inverted in turn. ~ changes every bit,
// so 0x00 becomes 0xFF and no flipped position keeps its old value.
TEST(JetDamagedFiles, AnyFlippedByteInATableDefinitionIsSafe) {
    TOLVANE_NEED_JET_FIXTURE("jackcess-hash-3000.mdb");
    const std::string original = readFile(jetFixture("jackcess-hash-3000.mdb"));
    const Database db = Database::open(jetFixture("jackcess-hash-3000.mdb").string());
    const TableDefinition def = db.table("Hash").definition();
    TempDir dir;
    const auto copy = dir / "flipped.mdb";
    int errors = 0;
    for (std::size_t i = 0; i < def.encode().size(); ++i) {
        std::string bytes = original;
        bytes[def.firstPage() * kPageSize + i] = char(~bytes[def.firstPage() * kPageSize + i]);
        writeFile(copy, bytes);
        // A flip may still read without error. Each flip only has to end either in success or in
        // an Error.
        if (!readEverything(copy).empty()) ++errors;
    }
    // At least 21 flips must be noticed, which shows that the reader checks the definition's
    // fields.
    EXPECT_GT(errors, 20);  // most header and index fields matter
}

TEST(JetDamagedFiles, PointersPastTheEndAreErrorsNamingThePage) {
    TOLVANE_NEED_JET_FIXTURE("overflowTestV2000.mdb");
    const std::string original = readFile(jetFixture("overflowTestV2000.mdb"));
    // This page number lies 1000 pages past the last page of the file. Its decimal text is what
    // the first two error messages must contain.
    const uint32_t pages = uint32_t(original.size() / kPageSize);
    const std::string beyond = std::to_string(pages + 1000);
    const Database db = Database::open(jetFixture("overflowTestV2000.mdb").string());
    const Table t = db.table("Table1");

    // The first overflow pointer slot of the table.
    std::size_t overflowAt = 0;
    // Each row-table slot is a 16-bit word: the top two bits are flags and the low bits are the
    // row's offset. The first slot flagged as overflow gives the file offset p * kPageSize +
    // offset of its pointer. Once a slot is found, !overflowAt keeps the row loop from running on
    // later pages.
    for (uint32_t p : t.dataPages()) {
        const uint8_t* page = db.pager().page(p);
        for (uint16_t r = 0; r < le16(page + data_page::kRowCount) && !overflowAt; ++r) {
            const uint16_t word = le16(page + data_page::kRowTable + 2 * r);
            if ((word & 0xC000) == data_page::kOverflow) overflowAt = p * kPageSize + (word & data_page::kOffsetMask);
        }
    }
    // 0 means no overflow slot was found, and without one the first case below would damage the
    // wrong bytes.
    ASSERT_NE(overflowAt, 0u);
    // Finds where the table's owned-pages map row lives, so its bytes can be changed in the copy.
    const UsageMapRow owned = UsageMap::locate(db.pager(), t.definition().ownedPagesMap);
    const std::size_t tdef = t.definition().firstPage() * kPageSize;

    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        std::string message;
    };
    // Writes v little-endian at byte offset `at` of the file image.
    auto put32 = [](std::string& s, std::size_t at, uint32_t v) { putLe32(reinterpret_cast<uint8_t*>(s.data() + at), v); };
    // Each case redirects one pointer past the end: the overflow row pointer, the definition's
    // pointer to its owned-pages map row, and the start page inside an inline map.
    const std::vector<Case> cases = {
        {"overflow pointer", [&](std::string& s) { put32(s, overflowAt, makeRowPointer(pages + 1000, 0)); }, "page " + beyond},
        {"owned-pages map row pointer", [&](std::string& s) { put32(s, tdef + tdef::kOwnedPagesMap, makeRowPointer(pages + 1000, 0)); },
         "page " + beyond},
        {"data page in the owned map", [&](std::string& s) {
             // The start page at offset 1 is only written once the map's first byte is confirmed
             // as the inline type.
             ASSERT_EQ(s[owned.page * kPageSize + owned.offset], char(usage_map::kInline));
             put32(s, owned.page * kPageSize + owned.offset + 1, pages + 1000);  // the map's start page
         }, "past the end"},
    };
    TempDir dir;
    const auto copy = dir / "damaged.mdb";
    for (const Case& c : cases) {
        // Every case damages a fresh copy of the original, so one case's change never carries into
        // the next.
        std::string bytes = original;
        c.damage(bytes);
        writeFile(copy, bytes);
        const std::string error = readEverything(copy);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

// The page is built in memory, so no fixture is needed. The number 7 is passed only so the message
// can be checked for it.
TEST(JetDamagedFiles, RowOffsetsPastThePageAreErrors) {
    // Slot offsets are 13 bits, so they can name bytes past a 4096-byte page.
    std::vector<uint8_t> page(kPageSize, 0);
    page[0] = page_type::kData;
    putLe16(page.data() + data_page::kRowCount, 2);
    putLe16(page.data() + data_page::kRowTable + 0, 5000);  // row 0 starts past the page
    putLe16(page.data() + data_page::kRowTable + 2, 4000);  // so row 1 would end at 5000
    const DataPage p(page.data(), 7);
    // Both rows must fail: row 0 because it starts at byte 5000 of a 4096-byte page, and row 1
    // because it would run from 4000 to 5000.
    for (uint16_t row : {0, 1}) {
        try {
            p.row(row);
            ADD_FAILURE() << "row " << row << " read past the page";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("data page 7 is malformed"), std::string::npos) << e.what();
        }
    }
}

// The 32 bits at offset 4 of the field are read as the pointer to the first chained row. The row's
// own pointer is then written at that row's start, so the chain leads back to itself. Reading must
// report the row as seen twice instead of looping.
TEST(JetDamagedFiles, ALongValueChainThatLoopsIsAnError) {
    TOLVANE_NEED_JET_FIXTURE("test2V2000.mdb");
    std::string bytes = readFile(jetFixture("test2V2000.mdb"));
    const Database db = Database::open(jetFixture("test2V2000.mdb").string());
    const Table t = db.table("MSP_PROJECTS");
    RowCursor c = t.cursor();
    ASSERT_TRUE(c.next());
    const auto [field, length] = c.decoder().raw(*t.definition().column("RESERVED_BINARY_DATA"));
    ASSERT_GE(length, 12u);
    // Point the first chained row back at itself.
    const uint32_t first = le32(field + 4);
    // The long-value page is read from the unchanged database to find the row's start offset. The
    // change itself goes into the byte copy.
    const DataPage lval(db.pager().page(rowPointerPage(first)), rowPointerPage(first));
    const std::size_t link = rowPointerPage(first) * kPageSize + lval.row(rowPointerRow(first)).start;
    putLe32(reinterpret_cast<uint8_t*>(bytes.data() + link), first);
    TempDir dir;
    writeFile(dir / "loop.mdb", bytes);
    EXPECT_NE(readEverything(dir / "loop.mdb").find("twice"), std::string::npos);
}

// Each damaged image changes a single header byte of an empty database. A version byte of zero
// must be reported as Jet 3, and XOR with 0x5A alters the key byte, which must be reported as
// encrypted. Three pages of 'x' must be rejected outright.
TEST(JetDamagedFiles, ThingsThatAreNotJet4Databases) {
    TOLVANE_NEED_JET_FIXTURE("jet-engine-empty.mdb");
    TempDir dir;
    std::string jet3 = readFile(jetFixture("jet-engine-empty.mdb"));
    jet3[header::kVersion] = 0;
    std::string encrypted = readFile(jetFixture("jet-engine-empty.mdb"));
    encrypted[header::kDatabaseKey] = char(encrypted[header::kDatabaseKey] ^ 0x5A);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string(3 * kPageSize, 'x'), "not a Jet 4 database"},
        {jet3, "Jet 3"},
        {encrypted, "encrypted"},
    };
    for (const auto& [bytes, message] : cases) {
        writeFile(dir / "f.mdb", bytes);
        const std::string error = readEverything(dir / "f.mdb");
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
    // A file that does not exist must surface the system's own text for ENOENT inside the Error.
    const std::string missing = readEverything(dir / "missing.mdb");
    // The system's text ("No such file or directory" on POSIX).
    EXPECT_NE(missing.find(file::Env::describe(ENOENT)), std::string::npos) << missing;
}

}  // namespace
}  // namespace tolvane::jet

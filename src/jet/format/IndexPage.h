#pragma once
// One index page decoded (IndexPage, checked) and encoded
// (encodeIndexPage), for the reader, the writer and the whole-file check
// alike.
//
// Page layout: type 0x04 leaf / 0x03 intermediate, free space, the TDEF
// page of the owning table, previous and next page on the same level, the
// tail page (intermediate pages), the shared-prefix length, a 453-byte
// bitmap with a bit at the end offset of every entry, and the entries from
// offset 0x1E0. With a shared prefix length p, every entry after the first
// omits its first p bytes, which are the first entry's. Leaf entry = key +
// 3-byte data page (big-endian) + row; an intermediate entry adds a 4-byte
// big-endian child page.
//
// An entry that ends past the page, one too short for its pointers, or a
// prefix longer than the first entry makes the page malformed: an Error
// "index page N is malformed: ...". With the file's page count given, so do
// links, children and row pointers that lie outside the file (or, for
// links and children, name the page itself), and a leaf whose tail field is
// not 0.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "jet/format/Coding.h"
#include "jet/format/KeyBytes.h"
#include "jet/format/Layout.h"
#include "jet/format/RowLocation.h"

namespace tolvane::jet {

namespace index_page {
inline constexpr std::size_t kUnknown26 = 26;      // kept as found
inline constexpr std::size_t kLeafPointer = 4;     // 3-byte data page + row
inline constexpr std::size_t kNodePointer = 8;     // + 4-byte child page
}  // namespace index_page

inline bool isIndexPage(const uint8_t* page) {
    return page[0] == page_type::kIndexLeaf || page[0] == page_type::kIndexNode;
}

// One entry of an index page, its shared prefix restored.
struct IndexEntry {
    KeyBytes key;             // the key bytes, without the pointers
    uint32_t row = 0;         // data page << 8 | row (compares as page, then row)
    uint32_t child = 0;       // intermediate pages only
    RowLocation location() const { return {rowPointerPage(row), rowPointerRow(row)}; }
};

// What an index page holds besides its owner, as encodeIndexPage writes it.
struct IndexPageContents {
    bool leaf = true;
    uint32_t prev = 0, next = 0, tail = 0;
    uint8_t unknown26 = 0;
    std::vector<IndexEntry> entries;
};

// Bytes of one entry as stored without a shared prefix.
inline std::size_t indexEntrySize(const IndexEntry& e, bool leaf) {
    return e.key.size() + (leaf ? index_page::kLeafPointer : index_page::kNodePointer);
}
// The prefix a page stores once: common to its first and last key.
std::size_t sharedPrefixLength(const IndexPageContents& page);
// Bytes of all entries with a shared prefix of `prefix` bytes.
std::size_t entryBytes(const IndexPageContents& page, std::size_t prefix);
// Writes the page image (kPageSize bytes at `out`): a shared prefix only
// where the entries would not fit without it. Raises an Error when they do
// not fit with it either.
void encodeIndexPage(const IndexPageContents& page, uint32_t owner, uint8_t* out);

class IndexPage {
public:
    // Decodes the page `bytes` (kPageSize bytes, which must stay valid and
    // unchanged while the IndexPage is used). `pageCount` 0: pointers are
    // not checked against the file's size.
    IndexPage(const uint8_t* bytes, uint32_t number, uint32_t pageCount = 0);

    uint32_t number() const { return number_; }
    bool leaf() const { return leaf_; }
    uint32_t owner() const { return le32(bytes_ + index_page::kOwner); }
    uint32_t prev() const { return le32(bytes_ + index_page::kPrevPage); }
    uint32_t next() const { return le32(bytes_ + index_page::kNextPage); }
    uint32_t tail() const { return leaf_ ? 0 : le32(bytes_ + index_page::kTailPage); }
    uint8_t unknown26() const { return bytes_[index_page::kUnknown26]; }
    std::size_t prefixLength() const { return prefix_; }
    std::size_t pointerLength() const { return leaf_ ? index_page::kLeafPointer : index_page::kNodePointer; }

    std::size_t size() const { return entries_.size(); }
    // Bytes of all entries as stored (after the shared prefix).
    std::size_t storedBytes() const { return storedBytes_; }

    // Entry i, its shared prefix restored: the key bytes (without the
    // pointers), its row as page << 8 | row (which compares as page, then
    // row), and on an intermediate page its child.
    std::size_t keyLength(std::size_t i) const { return fullLength(i) - pointerLength(); }
    template <class Bytes>
    void key(std::size_t i, Bytes& out) const {
        out.clear();
        const std::size_t length = keyLength(i);
        const std::size_t fromPrefix = i > 0 ? std::min(prefix_, length) : 0;
        const uint8_t* first = bytes_ + entries_[0].first;
        const uint8_t* stored = bytes_ + entries_[i].first;
        out.insert(out.end(), first, first + fromPrefix);
        out.insert(out.end(), stored, stored + (length - fromPrefix));
    }
    uint32_t rowPointer(std::size_t i) const {
        uint8_t tail[index_page::kNodePointer];
        lastBytes(i, tail);
        return be24(tail) << 8 | tail[3];
    }
    uint32_t child(std::size_t i) const {
        uint8_t tail[index_page::kNodePointer];
        lastBytes(i, tail);
        return be32(tail + index_page::kLeafPointer);
    }

private:
    std::size_t fullLength(std::size_t i) const { return entries_[i].second + (i > 0 ? prefix_ : 0); }
    // The pointers of entry i (its last pointerLength() bytes), which may
    // begin in the shared prefix.
    void lastBytes(std::size_t i, uint8_t* out) const;
    [[noreturn]] void malformed(const std::string& why) const;
    void checkPointers(uint32_t pageCount) const;

    const uint8_t* bytes_;
    uint32_t number_;
    bool leaf_;
    std::size_t prefix_;
    std::size_t storedBytes_ = 0;
    std::vector<std::pair<uint16_t, uint16_t>> entries_;  // page offset, stored length
};

}  // namespace tolvane::jet

/*
 * Decodes an index page into (offset, stored length) pairs by reading the end-offset bitmap, and
 * encodes IndexPageContents back into a page image. Keys and pointers are rebuilt on demand, with
 * the shared prefix taken from the first entry's bytes. The constructor rejects malformed layouts,
 * and it checks links only when it is given a page count. encodeIndexPage calls entryBytes and
 * sharedPrefixLength to decide whether a prefix is needed.
 */
#include "jet/format/IndexPage.h"

#include <cstring>
#include <string>

#include "jet/Error.h"

namespace tolvane::jet {

IndexPage::IndexPage(const uint8_t* bytes, uint32_t number, uint32_t pageCount)
    : bytes_(bytes), number_(number), leaf_(bytes[0] == page_type::kIndexLeaf),
      prefix_(le16(bytes + index_page::kPrefixLength)) {
    if (!isIndexPage(bytes)) {
        throw Error("page " + std::to_string(number) + " is not an index page (page type " + std::to_string(bytes[0]) +
                    ")");
    }
    const std::size_t pointer = pointerLength();
    std::size_t last = 0;
    for (std::size_t i = 0; i < index_page::kEntryBitmapLength; ++i) {
        // Each set bit marks where an entry ends, counted from kEntries. Because b & (b - 1)
        // clears the lowest bit, ends come in increasing order. For example, bits 9 and 18 give
        // the entries [0,9) and [9,18).
        for (uint8_t b = bytes[index_page::kEntryBitmap + i]; b; b = uint8_t(b & (b - 1))) {
            const std::size_t end = i * 8 + std::size_t(__builtin_ctz(b));
            if (end > index_page::kMaxEntryBytes) malformed("an entry ends past the page");
            const std::size_t stored = end - last;
            // The prefix is read from the first entry's stored bytes, so it has to fit inside
            // them.
            if (entries_.empty() && prefix_ > stored) malformed("its prefix is longer than its first entry");
            // For every entry after the first, the full length adds back the omitted prefix.
            const std::size_t full = stored + (entries_.empty() ? 0 : prefix_);
            if (full < pointer) malformed("an entry of " + std::to_string(full) + " bytes is too short");
            entries_.emplace_back(uint16_t(index_page::kEntries + last), uint16_t(stored));
            last = end;
        }
    }
    storedBytes_ = last;
    if (pageCount != 0) checkPointers(pageCount);
}

void IndexPage::malformed(const std::string& why) const {
    throw Error("index page " + std::to_string(number_) + " is malformed: " + why);
}

void IndexPage::lastBytes(std::size_t i, uint8_t* out) const {
    // Every entry holds its pointers (checked when decoded), the first one
    // in its stored bytes.
    const std::size_t n = pointerLength();
    const auto [offset, length] = entries_[i];
    // When an entry stores fewer bytes than its pointers take, the missing first bytes are the end
    // of the prefix. For example, a leaf entry storing 2 bytes takes 2 bytes from the prefix's end
    // and 2 from its own bytes.
    const std::size_t fromPrefix = length >= n ? 0 : n - length;
    std::memcpy(out, bytes_ + entries_[0].first + prefix_ - fromPrefix, fromPrefix);
    std::memcpy(out + fromPrefix, bytes_ + offset + length - (n - fromPrefix), n - fromPrefix);
}

void IndexPage::checkPointers(uint32_t pageCount) const {
    const auto outside = [&](uint32_t page) { return page >= pageCount || page == number_; };
    if (outside(prev()) || outside(next()) || outside(tail()))
        malformed("it links to a page outside the file or to itself");
    // A leaf has no children, but other readers follow a tail page they
    // find there.
    if (leaf_ && le32(bytes_ + index_page::kTailPage) != 0)
        malformed("it is a leaf but names tail page " + std::to_string(le32(bytes_ + index_page::kTailPage)));
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // The row pointer holds the data page in its top 24 bits. Page 0 is the header page, so it
        // is rejected.
        const uint32_t rowPage = rowPointer(i) >> 8;
        if (rowPage == 0 || rowPage >= pageCount) malformed("an entry names a row on page " + std::to_string(rowPage));
        if (leaf_) continue;
        const uint32_t childPage = child(i);
        if (childPage == 0 || outside(childPage)) malformed("an entry names child page " + std::to_string(childPage));
    }
}

std::size_t sharedPrefixLength(const IndexPageContents& n) {
    // With fewer than two entries, sharing a prefix would save nothing.
    if (n.entries.size() < 2) return 0;
    const KeyBytes& a = n.entries.front().key;
    // Only the first and last keys are compared.
    const KeyBytes& b = n.entries.back().key;
    std::size_t p = 0;
    while (p < a.size() && p < b.size() && a[p] == b[p]) ++p;
    return p;
}

std::size_t entryBytes(const IndexPageContents& n, std::size_t prefix) {
    std::size_t total = 0;
    for (const auto& e : n.entries) total += indexEntrySize(e, n.leaf);
    // Every entry after the first drops `prefix` bytes.
    if (!n.entries.empty()) total -= prefix * (n.entries.size() - 1);
    return total;
}

void encodeIndexPage(const IndexPageContents& n, uint32_t owner, uint8_t* p) {
    std::size_t prefix = 0;
    // A prefix is used only when the entries do not fit without one.
    if (entryBytes(n, 0) > index_page::kMaxEntryBytes) prefix = sharedPrefixLength(n);
    const std::size_t size = entryBytes(n, prefix);
    if (size > index_page::kMaxEntryBytes) throw Error("Index page overflow");
    std::memset(p, 0, kPageSize);
    p[0] = n.leaf ? page_type::kIndexLeaf : page_type::kIndexNode;
    p[1] = 0x01;
    putLe16(p + index_page::kFreeSpace, static_cast<uint32_t>(index_page::kMaxEntryBytes - size));
    putLe32(p + index_page::kOwner, owner);
    putLe32(p + index_page::kPrevPage, n.prev);
    putLe32(p + index_page::kNextPage, n.next);
    putLe32(p + index_page::kTailPage, n.leaf ? 0 : n.tail);
    putLe16(p + index_page::kPrefixLength, static_cast<uint32_t>(prefix));
    p[index_page::kUnknown26] = n.unknown26;
    std::size_t at = 0;
    for (std::size_t i = 0; i < n.entries.size(); ++i) {
        const IndexEntry& e = n.entries[i];
        const std::size_t skip = i == 0 ? 0 : prefix;
        uint8_t* out = p + index_page::kEntries + at;
        std::memcpy(out, e.key.data() + skip, e.key.size() - skip);
        out += e.key.size() - skip;
        // The data page is written as 3 big-endian bytes, followed by the row number in the low
        // byte.
        putBe24(out, e.row >> 8);
        out[3] = static_cast<uint8_t>(e.row);
        if (!n.leaf) putBe32(out + index_page::kLeafPointer, e.child);
        at += indexEntrySize(e, n.leaf) - skip;
        // The bit at the entry's end offset is what the constructor reads back. For example, at =
        // 9 sets bit 1 of bitmap byte 1.
        p[index_page::kEntryBitmap + at / 8] |= static_cast<uint8_t>(1u << (at % 8));
    }
}

}  // namespace tolvane::jet

/*
 * Yields the entries of one index tree in key order by walking it depth first with a stack of
 * frames, each holding its own copy of one page. push checks a page, copies it and splits it into
 * entries through the entry-end bitmap. next takes the top frame's next entry. A leaf entry
 * becomes the current key and row location, while an intermediate entry pushes its child. Once a
 * frame's entries are used up, next pushes its tail page or pops the frame. visited_ and kMaxDepth
 * stop loops and runaway depth.
 */
#include "platform/jet/read/IndexWalk.h"

#include <cstring>

namespace tolvane::jet {

namespace {
constexpr std::size_t kLeafPointer = 4;   // 3-byte page + row
constexpr std::size_t kNodePointer = 8;   // + 4-byte child page
}  // namespace

IndexWalk::IndexWalk(Pager& pager, const IndexData& data, std::string indexName)
    : pager_(&pager), name_(std::move(indexName)) {
    push(data.rootPage);
}

void IndexWalk::malformed(uint32_t page, const std::string& why) const {
    throw Error("index " + name_ + ": page " + std::to_string(page) + " is malformed: " + why);
}

void IndexWalk::push(uint32_t page) {
    // Depth is checked before the page is recorded, so a tree too deep fails on the page that
    // would exceed kMaxDepth.
    if (stack_.size() >= kMaxDepth) malformed(page, "the tree is deeper than " + std::to_string(kMaxDepth) + " levels");
    if (!visited_.insert(page).second) malformed(page, "it is reached twice");
    auto f = std::make_unique<Frame>();
    f->number = page;
    // The frame keeps its own copy of the page, so its entries stay readable while deeper pages
    // are fetched through the pager.
    std::memcpy(f->bytes.data(), pager_->page(page), kPageSize);
    const uint8_t* p = f->bytes.data();
    if (p[0] != page_type::kIndexLeaf && p[0] != page_type::kIndexNode) {
        throw Error("index " + name_ + ": page " + std::to_string(page) + " is not an index page (page type " +
                    std::to_string(p[0]) + ")");
    }
    f->leaf = p[0] == page_type::kIndexLeaf;
    f->tail = f->leaf ? 0 : le32(p + index_page::kTailPage);
    f->prefixLength = le16(p + index_page::kPrefixLength);
    const std::size_t pointer = f->leaf ? kLeafPointer : kNodePointer;
    std::size_t last = 0;
    for (std::size_t i = 0; i < index_page::kEntryBitmapLength; ++i) {
        uint8_t b = p[index_page::kEntryBitmap + i];
        while (b) {
            // Each set bit marks the byte where an entry ends, counted from kEntries, and an entry
            // runs from the previous end. Bits at 10 and 25 give entries of 10 and 15 stored
            // bytes.
            const std::size_t end = i * 8 + std::size_t(__builtin_ctz(b));
            b = uint8_t(b & (b - 1));
            if (end > index_page::kMaxEntryBytes) malformed(page, "an entry ends past the page");
            const std::size_t stored = end - last;
            // Entries after the first omit the shared prefix, so their full length adds
            // prefixLength before checking that it holds a whole pointer.
            const std::size_t full = stored + (f->entries.empty() ? 0 : f->prefixLength);
            if (full < pointer) malformed(page, "an entry of " + std::to_string(full) + " bytes is too short");
            f->entries.emplace_back(uint16_t(index_page::kEntries + last), uint16_t(stored));
            last = end;
        }
    }
    // The prefix is copied from the first entry, so it cannot be longer than that entry's stored
    // bytes.
    if (!f->entries.empty() && f->prefixLength > f->entries.front().second) {
        malformed(page, "its prefix is longer than its first entry");
    }
    stack_.push_back(std::move(f));
}

void IndexWalk::entryBytes(const Frame& f, std::size_t i, std::vector<uint8_t>& out) const {
    out.clear();
    const auto [offset, length] = f.entries[i];
    if (i > 0 && f.prefixLength > 0) {
        const uint8_t* first = f.bytes.data() + f.entries[0].first;
        out.insert(out.end(), first, first + f.prefixLength);
    }
    out.insert(out.end(), f.bytes.data() + offset, f.bytes.data() + offset + length);
}

bool IndexWalk::next() {
    while (!stack_.empty()) {
        Frame& f = *stack_.back();
        if (f.position < f.entries.size()) {
            const std::size_t i = f.position++;
            entryBytes(f, i, scratch_);
            if (f.leaf) {
                // The last 4 bytes of a leaf entry are the row pointer; push ensured every entry
                // holds them, so keyLength cannot underflow.
                const std::size_t keyLength = scratch_.size() - kLeafPointer;
                entry_.key.assign(scratch_.begin(), scratch_.begin() + std::ptrdiff_t(keyLength));
                entry_.row.page = be24(scratch_.data() + keyLength);
                entry_.row.row = scratch_[keyLength + 3];
                return true;
            }
            // An intermediate entry ends with its child page as a 4-byte big-endian number; the
            // child is walked before this frame's next entry.
            const uint32_t child = be32(scratch_.data() + scratch_.size() - 4);
            f.lastChild = child;
            push(child);
            continue;
        }
        if (!f.leaf && !f.tailDone) {
            f.tailDone = true;
            // Writers that keep the last child both as an entry and as the tail
            // must not make the walk repeat it.
            if (f.tail != 0 && f.tail != f.lastChild) {
                push(f.tail);
                continue;
            }
        }
        stack_.pop_back();
    }
    return false;
}

// Collects from the current position onward; afterwards next returns false.
std::vector<IndexEntry> IndexWalk::rest() {
    std::vector<IndexEntry> all;
    while (next()) all.push_back(entry_);
    return all;
}

}  // namespace tolvane::jet

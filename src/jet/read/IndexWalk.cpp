/*
 * Walks an index tree depth first with an explicit stack of frames, one per page on the current
 * path, each holding its own copy of the page and the position of the next entry to visit; next()
 * advances the top frame, descending into children and returning at each leaf entry.
 */
#include "jet/read/IndexWalk.h"
#include "jet/Error.h"

#include <cstring>

namespace tolvane::jet {

IndexWalk::IndexWalk(PageSource& pages, const IndexData& data, std::string indexName)
    : pages_(&pages), name_(std::move(indexName)) {
    push(data.rootPage);
}

void IndexWalk::malformed(uint32_t page, const std::string& why) const {
    throw Error("index " + name_ + ": page " + std::to_string(page) + " is malformed: " + why);
}

void IndexWalk::push(uint32_t page) {
    if (stack_.size() >= kMaxDepth) malformed(page, "the tree is deeper than " + std::to_string(kMaxDepth) + " levels");
    // visited_ is never cleared, so a page met anywhere earlier in the walk, not only on the
    // current path, is an Error.
    if (!visited_.insert(page).second) malformed(page, "it is reached twice");
    // Frames live behind unique_ptr so the IndexPage, which points into the frame's own bytes,
    // stays valid when stack_ grows.
    auto f = std::make_unique<Frame>();
    std::memcpy(f->bytes.data(), pages_->page(page), kPageSize);
    try {
        f->page.emplace(f->bytes.data(), page);
    } catch (const Error& e) {
        throw Error("index " + name_ + ": " + e.what());
    }
    stack_.push_back(std::move(f));
}

bool IndexWalk::next() {
    while (!stack_.empty()) {
        Frame& f = *stack_.back();
        const IndexPage& page = *f.page;
        // A frame whose entries are exhausted pushes its tail once, then is popped on a later
        // pass.
        if (f.position < page.size()) {
            const std::size_t i = f.position++;
            if (page.leaf()) {
                page.key(i, key_);
                entry_.key.assign(key_.data(), key_.data() + key_.size());
                entry_.row = page.rowPointer(i);
                return true;
            }
            f.lastChild = page.child(i);
            push(f.lastChild);
            continue;
        }
        if (!page.leaf() && !f.tailDone) {
            f.tailDone = true;
            // Writers that keep the last child both as an entry and as the tail
            // must not make the walk repeat it.
            if (page.tail() != 0 && page.tail() != f.lastChild) {
                push(page.tail());
                continue;
            }
        }
        stack_.pop_back();
    }
    return false;
}

std::vector<IndexEntry> IndexWalk::rest() {
    std::vector<IndexEntry> all;
    while (next()) all.push_back(entry_);
    return all;
}

}  // namespace tolvane::jet

#pragma once
// The key bytes of one decoded index entry. A page holds hundreds of
// entries and most keys are short (a Long key is 5 bytes), so keys of up to
// kInline bytes live inside the entry and only longer ones (text) on the
// heap: appending an entry then allocates nothing.
#include <cstring>
#include <memory>

#include "jet/format/Coding.h"

namespace tolvane::jet {

class KeyBytes {
public:
    static constexpr std::size_t kInline = 20;

    KeyBytes() = default;
    KeyBytes(const Bytes& b) { assign(b.data(), b.data() + b.size()); }  // NOLINT: a key is its bytes
    KeyBytes(const std::uint8_t* first, const std::uint8_t* last) { assign(first, last); }
    KeyBytes(const KeyBytes& o) { assign(o.begin(), o.end()); }
    KeyBytes(KeyBytes&& o) noexcept { take(o); }
    KeyBytes& operator=(const KeyBytes& o) {
        if (this != &o) assign(o.begin(), o.end());
        return *this;
    }
    KeyBytes& operator=(KeyBytes&& o) noexcept {
        if (this != &o) take(o);
        return *this;
    }
    KeyBytes& operator=(const Bytes& b) {
        assign(b.data(), b.data() + b.size());
        return *this;
    }

    void assign(const std::uint8_t* first, const std::uint8_t* last) {
        const std::size_t n = static_cast<std::size_t>(last - first);
        if (n > kInline && n > capacity_) {
            // `first` may point into the old buffer: copy before freeing it.
            auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(n);
            std::memcpy(grown.get(), first, n);
            heap_ = std::move(grown);
            capacity_ = n;
        } else if (n > 0) {
            std::memmove(n > kInline ? heap_.get() : inline_, first, n);
            if (n <= kInline) release();
        } else {
            release();
        }
        size_ = n;
    }

    const std::uint8_t* data() const { return size_ > kInline ? heap_.get() : inline_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::uint8_t* begin() const { return data(); }
    const std::uint8_t* end() const { return data() + size_; }
    std::uint8_t operator[](std::size_t i) const { return data()[i]; }
    Bytes bytes() const { return Bytes(begin(), end()); }

    friend bool operator==(const KeyBytes& a, const KeyBytes& b) { return equal(a.data(), a.size_, b.data(), b.size_); }
    friend bool operator==(const KeyBytes& a, const Bytes& b) { return equal(a.data(), a.size_, b.data(), b.size()); }

private:
    static bool equal(const std::uint8_t* a, std::size_t an, const std::uint8_t* b, std::size_t bn) {
        return an == bn && (an == 0 || std::memcmp(a, b, an) == 0);
    }
    void release() {
        heap_.reset();
        capacity_ = 0;
    }
    void take(KeyBytes& o) {
        size_ = o.size_;
        capacity_ = o.capacity_;
        heap_ = std::move(o.heap_);
        std::memcpy(inline_, o.inline_, kInline);
        o.size_ = 0;
        o.capacity_ = 0;
    }

    std::size_t size_ = 0;
    std::size_t capacity_ = 0;  // of heap_
    std::unique_ptr<std::uint8_t[]> heap_;
    std::uint8_t inline_[kInline] = {};
};

}  // namespace tolvane::jet

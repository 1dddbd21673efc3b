#pragma once
// Building blocks of the key grid's compact storage.
//
// PodBuffer: a growable array of trivially copyable values kept in one
// block. Small blocks are malloc'ed and grow with realloc. Large blocks (a
// loaded file's arena and references) come from LargeBlock: whole pages that
// the system may back with huge pages, grown by moving the pages rather than
// copying them. So loading a large file never holds the old and the new copy
// of an array at the same time (std::vector would), and filling tens of
// megabytes costs a few dozen page faults instead of thousands.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace tolvane::keylist::storage {

// Page-granular memory for large arrays (KeyGridStorage.cpp). On Linux an
// anonymous mapping aligned to 2 MiB and marked for transparent huge pages;
// elsewhere malloc. All functions throw std::bad_alloc on failure.
struct LargeBlock {
    static constexpr std::size_t kThreshold = std::size_t{1} << 20;  // smaller blocks stay with malloc
    // A block of at least `bytes`; `granted` receives its usable size.
    static void* allocate(std::size_t bytes, std::size_t& granted);
    // The same, every byte zero: fresh pages, which nothing has to clear.
    static void* allocateZeroed(std::size_t bytes, std::size_t& granted);
    // Grows `p` (of `granted` bytes) to at least `bytes`, keeping its first
    // `used` bytes; `granted` is updated. The block may move.
    static void* grow(void* p, std::size_t used, std::size_t bytes, std::size_t& granted);
    static void release(void* p, std::size_t granted) noexcept;
};

template <typename T>
class PodBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PodBuffer() = default;
    PodBuffer(const PodBuffer& other) { *this = other; }
    PodBuffer(PodBuffer&& other) noexcept { swap(other); }
    PodBuffer& operator=(const PodBuffer& other) {
        if (this != &other) {
            clear();
            reserve(other.size_);
            if (other.size_) std::memcpy(data_, other.data_, other.size_ * sizeof(T));
            size_ = other.size_;
        }
        return *this;
    }
    PodBuffer& operator=(PodBuffer&& other) noexcept {
        PodBuffer(std::move(other)).swap(*this);
        return *this;
    }
    ~PodBuffer() { release(); }

    void swap(PodBuffer& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        std::swap(largeBytes_, other.largeBytes_);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

    void clear() {
        release();
        data_ = nullptr;
        size_ = capacity_ = 0;
    }
    void reserve(std::size_t n) {
        if (n <= capacity_) return;
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        void* p;
        if (largeBytes_) {
            p = LargeBlock::grow(data_, size_ * sizeof(T), bytes, largeBytes_);
        } else if (bytes >= LargeBlock::kThreshold) {
            std::size_t granted = 0;
            p = LargeBlock::allocate(bytes, granted);
            if (size_) std::memcpy(p, data_, size_ * sizeof(T));
            std::free(data_);
            largeBytes_ = granted;
        } else {
            p = std::realloc(data_, bytes);
            if (!p) throw std::bad_alloc();
        }
        data_ = static_cast<T*>(p);
        capacity_ = largeBytes_ ? largeBytes_ / sizeof(T) : n;
    }
    // Room for `n` more values, growing by half again when full.
    void ensureRoom(std::size_t n) {
        if (size_ + n > capacity_) reserve(std::max(size_ + n, capacity_ + capacity_ / 2 + 64));
    }
    void push_back(const T& v) {
        ensureRoom(1);
        data_[size_++] = v;
    }
    // Takes `n` values written past the end (into room from ensureRoom) as part of the array.
    void commit(std::size_t n) { size_ += n; }
    void append(const T* p, std::size_t n) {
        if (!n) return;
        ensureRoom(n);
        std::memcpy(data_ + size_, p, n * sizeof(T));
        size_ += n;
    }
    // Grows (new values zero) or shrinks to `n` values.
    void resize(std::size_t n) {
        if (n > size_) {
            if (n > capacity_) reserve(std::max(n, capacity_ + capacity_ / 2));
            std::memset(static_cast<void*>(data_ + size_), 0, (n - size_) * sizeof(T));
        }
        size_ = n;
    }

private:
    void release() noexcept {
        if (largeBytes_) LargeBlock::release(data_, largeBytes_);
        else std::free(data_);
        largeBytes_ = 0;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t largeBytes_ = 0;  // non-zero: data_ is a LargeBlock of that size
};

}  // namespace tolvane::keylist::storage

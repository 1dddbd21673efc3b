#pragma once
// Building blocks of the key grid's compact storage.
//
// PodBuffer: a growable array of trivially copyable values kept in one
// malloc'ed block. It grows with realloc, which for large blocks remaps the
// pages instead of copying them, so loading a large file never holds the old
// and the new copy of an array at the same time (std::vector would).
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace tolvane::keylist::storage {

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
    ~PodBuffer() { std::free(data_); }

    void swap(PodBuffer& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

    void clear() {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }
    void reserve(std::size_t n) {
        if (n <= capacity_) return;
        void* p = std::realloc(data_, n * sizeof(T));
        if (!p) throw std::bad_alloc();
        data_ = static_cast<T*>(p);
        capacity_ = n;
    }
    // Room for `n` more values, growing by half again when full.
    void ensureRoom(std::size_t n) {
        if (size_ + n > capacity_) reserve(std::max(size_ + n, capacity_ + capacity_ / 2 + 64));
    }
    void push_back(const T& v) {
        ensureRoom(1);
        data_[size_++] = v;
    }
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
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace tolvane::keylist::storage

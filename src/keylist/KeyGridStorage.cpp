#include "keylist/KeyGridStorage.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tolvane::keylist::storage {

#if defined(__linux__)
namespace {

// Huge pages are 2 MiB on the systems this runs on; a block aligned to that
// and a multiple of it can be backed by huge pages throughout.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t roundUp(std::size_t bytes) {
    if (bytes > SIZE_MAX - kHugePage) throw std::bad_alloc();
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

// An anonymous mapping of `bytes` (a multiple of kHugePage) at an address
// aligned to kHugePage: map one huge page more and trim both ends.
void* mapAligned(std::size_t bytes) {
    const std::size_t span = bytes + kHugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + span;
    if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
    void* p = reinterpret_cast<void*>(aligned);
    // Only a hint: without transparent huge pages the block works with small pages.
    madvise(p, bytes, MADV_HUGEPAGE);
    return p;
}

}  // namespace

void* LargeBlock::allocate(std::size_t bytes, std::size_t& granted) {
    granted = roundUp(bytes);
    return mapAligned(granted);
}

void* LargeBlock::allocateZeroed(std::size_t bytes, std::size_t& granted) {
    return allocate(bytes, granted);  // an anonymous mapping starts zero
}

void* LargeBlock::grow(void* p, std::size_t used, std::size_t bytes, std::size_t& granted) {
    if (bytes <= granted) return p;
    const std::size_t size = roundUp(bytes);
    void* q = mapAligned(size);
    // Move the old pages to the start of the new block: no copy, and both
    // ends aligned, so huge pages stay whole.
    if (mremap(p, granted, granted, MREMAP_MAYMOVE | MREMAP_FIXED, q) == MAP_FAILED) {
        std::memcpy(q, p, used);
        munmap(p, granted);
    }
    granted = size;
    return q;
}

void LargeBlock::release(void* p, std::size_t granted) noexcept {
    if (p) munmap(p, granted);
}

#else

void* LargeBlock::allocate(std::size_t bytes, std::size_t& granted) {
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    granted = bytes;
    return p;
}

void* LargeBlock::allocateZeroed(std::size_t bytes, std::size_t& granted) {
    void* p = std::calloc(1, bytes);
    if (!p) throw std::bad_alloc();
    granted = bytes;
    return p;
}

void* LargeBlock::grow(void* p, std::size_t, std::size_t bytes, std::size_t& granted) {
    if (bytes <= granted) return p;
    void* q = std::realloc(p, bytes);
    if (!q) throw std::bad_alloc();
    granted = bytes;
    return q;
}

void LargeBlock::release(void* p, std::size_t) noexcept { std::free(p); }

#endif

}  // namespace tolvane::keylist::storage

/*
 * Stores fingerprints in a power-of-two table where zero marks a free slot, probing linearly from
 * a mixed home slot; fingerprint zero is tracked by a flag instead. insert doubles the table and
 * rehashes every stored fingerprint before the load would pass 5/8.
 */
#include "keylist/FingerprintSet.h"

#include <algorithm>
#include <utility>

#include "keylist/KeyGridStorage.h"

namespace tolvane::keylist {

FingerprintSet::FingerprintSet(std::size_t expected) {
    std::size_t slots = 1024;
    while (slots * 5 < expected * 8) slots *= 2;
    allocate(slots);
}

FingerprintSet::~FingerprintSet() { release(); }

std::uint64_t FingerprintSet::home(std::uint64_t x) {
    // Fingerprints of keys over a small alphabet differ mostly in their low
    // digits' weights: mix every bit into the slot number.
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

void FingerprintSet::allocate(std::size_t slots) {
    slots_ = static_cast<std::uint64_t*>(storage::LargeBlock::allocateZeroed(slots * sizeof(std::uint64_t), granted_));
    slotCount_ = slots;
    mask_ = slots - 1;
}

void FingerprintSet::release() {
    storage::LargeBlock::release(slots_, granted_);
    slots_ = nullptr;
}

void FingerprintSet::grow() {
    std::uint64_t* old = std::exchange(slots_, nullptr);
    const std::size_t oldCount = slotCount_;
    const std::size_t oldGranted = granted_;
    // If the doubled block cannot be had, the old table is put back and the set stays usable.
    try {
        allocate(oldCount * 2);
    } catch (...) {
        slots_ = old;
        granted_ = oldGranted;
        throw;
    }
    for (std::size_t k = 0; k < oldCount; ++k) {
        const std::uint64_t fp = old[k];
        if (fp == 0) continue;
        std::size_t i = home(fp) & mask_;
        while (slots_[i] != 0) i = (i + 1) & mask_;
        slots_[i] = fp;
    }
    storage::LargeBlock::release(old, oldGranted);
}

bool FingerprintSet::insert(std::uint64_t fingerprint) {
    if (fingerprint == 0) return !std::exchange(hasZero_, true);
    // With 1024 slots this grows when count_ is 640, before the 641st; free slots always remain,
    // so probing ends.
    if ((count_ + 1) * 8 > slotCount_ * 5) grow();
    std::size_t i = home(fingerprint) & mask_;
    while (slots_[i] != 0) {
        if (slots_[i] == fingerprint) return false;
        i = (i + 1) & mask_;
    }
    slots_[i] = fingerprint;
    ++count_;
    return true;
}

}  // namespace tolvane::keylist

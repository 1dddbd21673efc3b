#pragma once
// The key generator's set of the keys made so far, as 64-bit fingerprints:
// open addressing with linear probing, at most 5/8 full. For ten million
// keys it spans 128 MiB, so nearly every probe misses the caches; the
// generator therefore asks for the memory of a batch of keys first
// (prefetch) and only then inserts them one by one, so those waits overlap.
// The table lives in fresh zeroed pages (huge pages where the system has
// them), which nobody has to clear and which map few TLB entries.
#include <cstddef>
#include <cstdint>

namespace tolvane::keylist {

class FingerprintSet {
public:
    // Room for `expected` fingerprints without growing.
    explicit FingerprintSet(std::size_t expected);
    ~FingerprintSet();
    FingerprintSet(const FingerprintSet&) = delete;
    FingerprintSet& operator=(const FingerprintSet&) = delete;

    // Asks for the slot that inserting `fingerprint` reads first.
    void prefetch(std::uint64_t fingerprint) const {
        __builtin_prefetch(slots_ + (home(fingerprint) & mask_), 1);
    }
    // Adds `fingerprint`; false when it was there already.
    bool insert(std::uint64_t fingerprint);
    std::size_t size() const { return count_ + (hasZero_ ? 1 : 0); }

private:
    static std::uint64_t home(std::uint64_t fingerprint);
    void allocate(std::size_t slots);
    void release();
    void grow();

    std::uint64_t* slots_ = nullptr;  // 0 marks a free slot
    std::size_t slotCount_ = 0;
    std::size_t mask_ = 0;
    std::size_t granted_ = 0;  // bytes of the block
    std::size_t count_ = 0;    // fingerprints in slots
    bool hasZero_ = false;     // fingerprint 0, which a slot cannot hold
};

}  // namespace tolvane::keylist

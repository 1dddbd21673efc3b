#pragma once
// The entry digests of a registration file as one set, for checking many
// keys at once: a key list against a file, the keys that a bulk write may
// skip, the new keys that must not be there yet. Digests are held as their
// 64 bytes; a look-up is a hash probe on bytes that are already uniform.
#include <QString>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane::regfile {

class EntryDigestSet {
public:
    using Digest = std::array<std::uint8_t, 64>;

    EntryDigestSet() = default;
    // Every entry of table Hash of the registration file at `path`, read in
    // one scan. Values that are not digest texts (128 lower-case hexadecimal
    // digits) are left out: no entry digest can equal them. Raises
    // tolvane::Error when the file cannot be read as a registration file.
    static EntryDigestSet readFile(const QString& path);

    // A digest text as bytes; false when `hex` is not a digest text.
    static bool parse(std::string_view hex, Digest& out);

    std::size_t size() const { return digests_.size(); }
    bool contains(const Digest& digest) const;
    // Adds `digest`; false when it was there already.
    bool insert(const Digest& digest);

    // contains() of many digests at once, found[i] for digests[i]. On a set
    // larger than the caches each probe waits for memory; asking for the
    // memory of a whole batch first lets those waits overlap.
    void containsEach(std::span<const Digest> digests, bool* found) const;
    // insert() of many digests, likewise.
    void insertEach(std::span<const Digest> digests);

private:
    void reserve(std::size_t count);
    // Asks for the memory that probing for each of `digests` reads first.
    void prefetchSlots(std::span<const Digest> digests) const;
    void grow();
    void rehash(std::size_t size);  // a table of `size` slots (a power of two) holding every digest
    static std::size_t slotOf(const Digest& digest, std::size_t mask);
    static std::size_t indexIn(std::uint64_t slot) { return static_cast<std::uint32_t>(slot) - 1; }

    std::vector<Digest> digests_;
    // Zero-filled memory straight from the system for the slot table: a
    // table of a million entries' slots (16 MB) is then not cleared byte by
    // byte before its first use.
    template <typename T>
    struct ZeroedMemory {
        using value_type = T;
        ZeroedMemory() = default;
        template <typename U>
        ZeroedMemory(const ZeroedMemory<U>&) {}
        T* allocate(std::size_t n) {
            if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
            throw std::bad_alloc();
        }
        void deallocate(T* p, std::size_t) { std::free(p); }
        template <typename U>
        void construct(U*) noexcept {}  // a new element is the zero calloc gave
        template <typename U, typename... Args>
        void construct(U* p, Args&&... args) {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
        bool operator==(const ZeroedMemory&) const { return true; }
    };
    using Slots = std::vector<std::uint64_t, ZeroedMemory<std::uint64_t>>;
    Slots slots_;  // open addressing, at most half full (EntryDigestSet.cpp)
};

}  // namespace tolvane::regfile

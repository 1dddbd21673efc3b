#pragma once
// The free functions hash one text per call, and creating and freeing an
// EVP context for each costs more than hashing a key-sized text. So each
// thread keeps one context and one conversion buffer; every call starts the
// context afresh, and nothing of one call's text reaches the next digest.
#include <cstddef>
#include <string>

#include "digest/Evp.h"

namespace tolvane::digest::detail {

struct ThreadScratch {
    Context ctx = newContext();
    std::string ansi;

    // A huge text should not keep its buffer alive for the thread's life.
    void trim() {
        if (ansi.capacity() > kKeepBuffer) std::string().swap(ansi);
    }
    static constexpr std::size_t kKeepBuffer = 64 * 1024;
};

// The calling thread's scratch, made on its first call and freed when the
// thread ends.
ThreadScratch& threadScratch();

}  // namespace tolvane::digest::detail

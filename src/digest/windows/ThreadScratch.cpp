// With MinGW-w64, a thread_local object's destructor can run after the
// thread's copy of it has been freed (its emulated TLS goes first), so a
// thread that had hashed crashed as it ended, in EVP_MD_CTX_free on a freed
// context. A fiber-local slot instead: Windows calls its callback as the
// thread ends, before any of the thread's storage goes.
#include "digest/ThreadScratch.h"

#include <windows.h>

#include <new>

namespace tolvane::digest::detail {
namespace {

void WINAPI freeScratch(void* scratch) { delete static_cast<ThreadScratch*>(scratch); }

DWORD scratchSlot() {
    static const DWORD slot = [] {
        const DWORD s = ::FlsAlloc(freeScratch);
        if (s == FLS_OUT_OF_INDEXES) throw std::bad_alloc();
        return s;
    }();
    return slot;
}

}  // namespace

ThreadScratch& threadScratch() {
    const DWORD slot = scratchSlot();
    if (auto* s = static_cast<ThreadScratch*>(::FlsGetValue(slot))) return *s;
    auto* s = new ThreadScratch;
    if (!::FlsSetValue(slot, s)) {
        delete s;
        throw std::bad_alloc();
    }
    return *s;
}

}  // namespace tolvane::digest::detail

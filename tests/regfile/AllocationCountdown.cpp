/*
 * Makes a chosen allocation fail by counting every allocation that passes through the replaced
 * global operator new forms and through libcrypto's hooked malloc and realloc. All threads share
 * the atomics below. refuse() raises the count and compares it with failAt; sticky extends the
 * failure to every later count, and failedOne records a refusal so that disarm() can report it.
 * The environment plan is read the first time any allocation is counted, which can be before main,
 * so a preloaded program is armed from its start. Every delete form and cryptoFree release memory
 * with free, which matches malloc, posix_memalign and realloc.
 */
#include "AllocationCountdown.h"

#include <openssl/crypto.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace tolvane::test::allocation {
namespace {

// While armed is false, allocations pass through without being counted.
std::atomic<bool> armed{false};
std::atomic<std::int64_t> count{0};
std::atomic<std::int64_t> failAt{0};
std::atomic<bool> sticky{false};
std::atomic<bool> failedOne{false};

// Arms the process from its first allocation on when TOLVANE_FAIL_ALLOCATION
// asks for it (see the header); allocates nothing.
bool armFromEnvironment() {
    const char* plan = std::getenv("TOLVANE_FAIL_ALLOCATION");
    if (!plan || !*plan) return false;
    char* end = nullptr;
    const long long k = std::strtoll(plan, &end, 10);
    // A plan below 1 leaves the process disarmed. That includes "0" and text without leading
    // digits, which strtoll reads as 0. For "5+", failAt is 5 and end points at '+', so sticky is
    // set.
    if (k < 1) return false;
    failAt.store(k);
    sticky.store(*end == '+');
    armed.store(true);
    return true;
}

// Whether this allocation is to fail.
bool refuse() {
    // A function-local static runs armFromEnvironment once, on the first allocation of the
    // process.
    static const bool armedFromStart = armFromEnvironment();
    (void)armedFromStart;
    if (!armed.load(std::memory_order_relaxed)) return false;
    // fetch_add returns the earlier value, so the first allocation after arming is n = 1. With
    // failAt 3, Once refuses only n = 3, while sticky refuses 3, 4, 5 and so on.
    const std::int64_t n = count.fetch_add(1) + 1;
    const std::int64_t at = failAt.load();
    if (n == at || (sticky.load() && n > at)) {
        failedOne.store(true);
        return true;
    }
    return false;
}

void* allocate(std::size_t n) {
    if (refuse()) return nullptr;
    // malloc(0) may return null, which operator new would treat as a refusal and answer with a
    // throw. Asking for 1 byte avoids that.
    return std::malloc(n == 0 ? 1 : n);
}

void* allocateAligned(std::size_t n, std::size_t align) {
    if (refuse()) return nullptr;
    // posix_memalign needs an alignment that is a multiple of sizeof(void*), so smaller requests
    // are raised to it.
    if (align < sizeof(void*)) align = sizeof(void*);
    void* p = nullptr;
    return posix_memalign(&p, align, n == 0 ? 1 : n) == 0 ? p : nullptr;
}

void* cryptoMalloc(std::size_t n, const char*, int) { return allocate(n); }
void* cryptoRealloc(void* p, std::size_t n, const char*, int) {
    // A refused realloc returns null without calling realloc, so the caller's block p stays valid
    // and unchanged.
    if (refuse()) return nullptr;
    return std::realloc(p, n);
}
void cryptoFree(void* p, const char*, int) { std::free(p); }

// Before libcrypto allocates anything (it refuses a change afterwards).
const bool cryptoHooked = CRYPTO_set_mem_functions(cryptoMalloc, cryptoRealloc, cryptoFree) == 1;

}  // namespace

// count and failedOne are reset first and armed is stored last, so refuse() never sees armed set
// with values left over from the previous run.
void arm(std::int64_t k, Mode mode) {
    count.store(0);
    failedOne.store(false);
    failAt.store(k);
    sticky.store(mode == Mode::FromThenOn);
    armed.store(true);
}

bool disarm() {
    armed.store(false);
    (void)cryptoHooked;
    // The result is true once any allocation has been refused, even if the operation then
    // recovered.
    return failedOne.load();
}

std::int64_t counted() { return count.load(); }

}  // namespace tolvane::test::allocation


void* operator new(std::size_t n) {
    if (void* p = tolvane::test::allocation::allocate(n)) return p;
    // A throwing new must not return null, so a refusal becomes std::bad_alloc.
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return tolvane::test::allocation::allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return tolvane::test::allocation::allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) {
    if (void* p = tolvane::test::allocation::allocateAligned(n, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
// Every allocation above comes from malloc, posix_memalign or realloc, so each delete form frees
// with free and ignores any size or alignment argument.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

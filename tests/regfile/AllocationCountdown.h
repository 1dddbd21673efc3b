#pragma once
// Fails the process's allocations on request: the k-th from arming on, or
// that one and every later one. It replaces the global operator new (every
// form) and, through CRYPTO_set_mem_functions, libcrypto's allocator, so a
// test program that links it can make any allocation of an operation fail,
// in C++ code and inside OpenSSL alike. Every thread's allocations count,
// from arm() to disarm(). (Qt allocates with malloc: not counted.)
//
// Built as a library of its own (tolvane_allocation_preload) and preloaded
// into another program (LD_PRELOAD), it arms that program from its start
// when TOLVANE_FAIL_ALLOCATION says so: "k" fails the program's k-th
// allocation, "k+" that one and every later one.
#include <cstdint>

namespace tolvane::test::allocation {

enum class Mode { Once, FromThenOn };

// From now on, the `k`-th allocation (1 = the next) fails, and with
// FromThenOn every one after it too.
void arm(std::int64_t k, Mode mode);
// No more failures; returns whether one was made since arm().
bool disarm();
// Allocations made since arm() (failed ones included).
std::int64_t counted();

}  // namespace tolvane::test::allocation

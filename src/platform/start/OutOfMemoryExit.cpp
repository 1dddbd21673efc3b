// A failed allocation before a program's own handlers are in place (its
// static objects being made, the command registry filled) escapes as
// std::bad_alloc into std::terminate, which would abort the process: a raw
// "terminate called after throwing ..." and status 134 on Linux, a crash
// report on Windows. This handler, installed before any other static object
// of the program is made, ends such a process as every other failed
// allocation ends a command: "Out of memory" on standard error, exit
// status 2. Any other exception goes on to the handler it replaced.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "jet/Error.h"

namespace {

constexpr int kExitError = 2;  // the programs' status for any error but "not found"

std::terminate_handler previous = nullptr;

[[noreturn]] void onTerminate() {
    if (const std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", tolvane::jet::kOutOfMemory);
            std::fflush(stderr);
            std::_Exit(kExitError);  // no destructor of a half-made program runs
        } catch (...) {
        }
    }
    if (previous) previous();
    std::abort();
}

struct OutOfMemoryExit {
    OutOfMemoryExit() { previous = std::set_terminate(onTerminate); }
};

// 101: the first priority open to programs, so before every static object
// without one.
__attribute__((init_priority(101))) const OutOfMemoryExit installed;

}  // namespace

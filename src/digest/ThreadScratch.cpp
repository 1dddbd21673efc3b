/*
 * Gives each thread its own ThreadScratch, built on that thread's first call.
 */
#include "digest/ThreadScratch.h"

namespace tolvane::digest::detail {

ThreadScratch& threadScratch() {
    thread_local ThreadScratch s;
    return s;
}

}  // namespace tolvane::digest::detail

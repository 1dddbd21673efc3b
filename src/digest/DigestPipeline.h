#pragma once
// Digests of many rows made on worker threads, a block of rows at a time,
// while the caller takes the finished blocks in row order: hashing a million
// keys takes a processor core a third of a second, as long as inserting
// them, so the two overlap rather than follow each other. On a machine of
// one core, or where no thread can be started, the caller's own thread
// hashes each block when it asks for it.
//
// Invariants:
//  - next() hands out the blocks in order, each exactly once; the bytes it
//    points to stay unchanged until the following call of next().
//  - Workers never run more than kSlotsPerWorker blocks per worker ahead of
//    the caller, so memory stays bounded whatever the number of rows.
//  - An exception in a worker (a failed allocation, a failing library) is
//    raised by next() on the caller's thread, in place of the block whose
//    hashing raised it; the blocks before it are handed out first.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "digest/sha2.h"

namespace tolvane::digest {

// Worker threads for a pipeline on this machine: all cores but the caller's, at most three.
unsigned pipelineWorkers();

class DigestPipeline {
public:
    // Writes the digests of rows first .. first + count - 1 to `out`,
    // bytesPerRow bytes each, with the worker's own hasher and scratch
    // string. Called on several threads at once for different blocks.
    using HashBlock = std::function<void(Sha512Hasher& hasher, std::string& scratch, long first, long count, char* out)>;
    struct Block {
        long first = 0;
        long count = 0;  // 0: no block left
        const char* digests = nullptr;
    };
    static constexpr std::size_t kSlotsPerWorker = 4;

    // Rows first .. end - 1, `rowsPerBlock` at a time, on up to `workers`
    // threads (none: the caller's thread hashes each block in next()).
    DigestPipeline(long first, long end, long rowsPerBlock, std::size_t bytesPerRow, HashBlock hash,
                   unsigned workers = pipelineWorkers());
    ~DigestPipeline();
    DigestPipeline(const DigestPipeline&) = delete;
    DigestPipeline& operator=(const DigestPipeline&) = delete;

    // The next block in row order, once its digests are made.
    Block next();
    std::size_t workers() const { return threads_.size(); }

private:
    struct Slot {
        std::unique_ptr<char[]> bytes;
        long block = -1;  // the block whose digests it holds
    };
    void work();
    Block blockAt(long index, const char* bytes) const;
    long blockCount() const { return (end_ - first_ + perBlock_ - 1) / perBlock_; }

    const long first_, end_, perBlock_;
    const std::size_t bytesPerRow_;
    HashBlock hash_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable claimable_;  // a slot freed, or stop
    std::condition_variable ready_;      // a block finished, or a worker failed
    long claimed_ = 0;                   // blocks handed to workers
    long taken_ = 0;                     // blocks handed to the caller
    bool stop_ = false;
    long failedBlock_ = std::numeric_limits<long>::max();  // the first block whose hashing raised
    std::exception_ptr failure_;                           // what it raised
    // Used when no worker runs.
    Sha512Hasher ownHasher_;
    std::string ownScratch_;
    std::vector<std::thread> threads_;
};

}  // namespace tolvane::digest

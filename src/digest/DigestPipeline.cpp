#include "digest/DigestPipeline.h"

#include <algorithm>
#include <system_error>

namespace tolvane::digest {

unsigned pipelineWorkers() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores <= 1 ? 0 : std::min(cores - 1, 3u);
}

DigestPipeline::DigestPipeline(long first, long end, long rowsPerBlock, std::size_t bytesPerRow, HashBlock hash,
                               unsigned workers)
    : first_(first), end_(std::max(first, end)), perBlock_(std::max(1L, rowsPerBlock)), bytesPerRow_(bytesPerRow),
      hash_(std::move(hash)) {
    // A single block gains nothing from a thread.
    const unsigned wanted = blockCount() > 1 ? static_cast<unsigned>(std::min<long>(workers, blockCount())) : 0;
    slots_.resize(std::max<std::size_t>(1, wanted * kSlotsPerWorker));
    for (Slot& s : slots_) s.bytes = std::make_unique<char[]>(static_cast<std::size_t>(perBlock_) * bytesPerRow_);
    threads_.reserve(wanted);
    for (unsigned i = 0; i < wanted; ++i) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // the threads started do the work; with none, the caller does
        }
    }
}

DigestPipeline::~DigestPipeline() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    claimable_.notify_all();
    for (std::thread& t : threads_) t.join();
}

DigestPipeline::Block DigestPipeline::blockAt(long index, const char* bytes) const {
    const long first = first_ + index * perBlock_;
    return {first, std::min(perBlock_, end_ - first), bytes};
}

void DigestPipeline::work() {
    Sha512Hasher hasher;
    std::string scratch;
    std::unique_lock lock(mutex_);
    for (;;) {
        // The slot of block b is free once the caller has moved past the
        // block that used it before (b - slots); the caller still reads
        // block taken_ - 1.
        claimable_.wait(lock, [&] {
            return stop_ || (claimed_ < std::min(blockCount(), failedBlock_) &&
                             claimed_ < taken_ - 1 + static_cast<long>(slots_.size()));
        });
        if (stop_) return;
        const long index = claimed_++;
        Slot& slot = slots_[static_cast<std::size_t>(index) % slots_.size()];
        lock.unlock();
        try {
            const Block b = blockAt(index, nullptr);
            hash_(hasher, scratch, b.first, b.count, slot.bytes.get());
        } catch (...) {
            // The blocks before this one are still made and handed out;
            // the caller meets the exception where it would have met the block.
            lock.lock();
            if (index < failedBlock_) {
                failedBlock_ = index;
                failure_ = std::current_exception();
            }
            ready_.notify_all();
            continue;
        }
        lock.lock();
        slot.block = index;
        ready_.notify_all();
    }
}

DigestPipeline::Block DigestPipeline::next() {
    std::unique_lock lock(mutex_);
    if (taken_ >= blockCount()) return {};
    const long index = taken_++;
    Slot& slot = slots_[static_cast<std::size_t>(index) % slots_.size()];
    if (threads_.empty()) {
        lock.unlock();
        const Block b = blockAt(index, slot.bytes.get());
        hash_(ownHasher_, ownScratch_, b.first, b.count, slot.bytes.get());
        return b;
    }
    claimable_.notify_all();  // the block before this one is done with
    ready_.wait(lock, [&] { return slot.block == index || index >= failedBlock_; });
    if (index >= failedBlock_) std::rethrow_exception(failure_);
    return blockAt(index, slot.bytes.get());
}

}  // namespace tolvane::digest

#include "keylist/GeneratedKeys.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "keylist/CsvReader.h"
#include "keylist/Import.h"

namespace tolvane::keylist {
namespace {

// The generator's blocks of key lines on their way from its thread to the
// grid's: drawing keys (random bytes, the seen set) and storing them in the
// grid each take about half the time, and each runs best with the caches to
// itself, so they run side by side. A few blocks are held at most.
class BlockQueue {
public:
    struct Block {
        std::string text;
        long long keysDone = 0;
    };

    // Generator side: the block just written, and the keys made so far.
    // False when the grid's side has stopped the run.
    bool push(std::string_view text, long long keysDone) {
        std::unique_lock lock(mutex_);
        roomFree_.wait(lock, [&] { return stopped_ || blocks_.size() < kMaxBlocks; });
        if (stopped_) return false;
        Block block;
        if (!spare_.empty()) {
            block.text = std::move(spare_.back());
            spare_.pop_back();
        }
        block.text.assign(text);
        block.keysDone = keysDone;
        blocks_.push_back(std::move(block));
        blockReady_.notify_one();
        return true;
    }
    // Generator side, at its end (`error` set when it failed).
    void finish(std::exception_ptr error) {
        std::lock_guard lock(mutex_);
        finished_ = true;
        error_ = error;
        blockReady_.notify_one();
    }

    // Grid side: the next block, or false when the generator has finished
    // and every block has been taken.
    bool pop(Block& out) {
        std::unique_lock lock(mutex_);
        blockReady_.wait(lock, [&] { return finished_ || !blocks_.empty(); });
        if (blocks_.empty()) return false;
        if (!out.text.empty() || out.text.capacity()) spare_.push_back(std::move(out.text));
        out = std::move(blocks_.front());
        blocks_.pop_front();
        roomFree_.notify_one();
        return true;
    }
    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        roomFree_.notify_one();
    }
    std::exception_ptr error() {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    static constexpr std::size_t kMaxBlocks = 8;
    std::mutex mutex_;
    std::condition_variable blockReady_, roomFree_;
    std::deque<Block> blocks_;
    std::vector<std::string> spare_;
    bool finished_ = false;
    bool stopped_ = false;
    std::exception_ptr error_;
};

}  // namespace

bool holdsKeys(const KeyGrid& grid) {
    std::string text;
    for (int r = 1; r < grid.RowCount(); ++r)
        for (int c = 1, end = grid.TextEndCol(r); c < end; ++c) {
            grid.AppendStrippedUtf8(c, r, text);
            if (!text.empty()) return true;
        }
    return false;
}

std::optional<KeyGrid> generateKeyGrid(KeyGenerator& generator, const KeyGenerator::Progress& progress) {
    // A stop leaves through importWith's failure path, so the partial grid
    // gets none of the import's later steps.
    struct Stopped {};
    KeyGrid grid;
    try {
        importWith(grid, [&](KeyGrid& g) {
            g.ReserveForText(generator.textBytes());
            CsvReader reader(g, g.CsvOriginCol(), g.CsvOriginRow());
            BlockQueue queue;
            std::thread drawing([&] {
                try {
                    std::string_view pending;
                    generator.writeLines([&](std::string_view block) { pending = block; },
                                         [&](long long made) { return queue.push(pending, made); });
                    queue.finish(nullptr);
                } catch (...) {
                    queue.finish(std::current_exception());
                }
            });
            // Whatever happens on this side, the generator's thread is stopped
            // and joined before the grid (which it does not touch) goes.
            struct Join {
                BlockQueue& queue;
                std::thread& thread;
                ~Join() {
                    queue.stop();
                    thread.join();
                }
            } join{queue, drawing};
            BlockQueue::Block block;
            while (queue.pop(block)) {
                reader.feed(block.text.data(), block.text.size());
                if (progress && !progress(block.keysDone)) throw Stopped{};
            }
            if (const std::exception_ptr error = queue.error()) std::rethrow_exception(error);
            reader.finish();
        });
    } catch (const Stopped&) {
        return std::nullopt;
    }
    return grid;
}

}  // namespace tolvane::keylist

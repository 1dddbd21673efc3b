// Writing a registration file of many rows through the Jet engine.
//   jet_write OUTPUT.mdb [ROWS]
// Prints the hashing floor (entry digests alone), the end-to-end rate of
// hashing and inserting, bytes of file per row, peak memory at a tenth of
// the rows and at the end, and the time to count the rows and to find the
// last digest in the finished file with the engine.
//
// Digests are made as the registration-file writer makes them (a reused
// hasher writing hex characters in place). The floor is one core's: one
// thread hashing every row. The rows are hashed a block of 256 at a time on
// the digest pipeline's worker threads while this thread inserts them in
// order, with a commit once a second, as that writer does; the same rows
// hashed and inserted one by one on one thread, and in blocks without the
// periodic commits, are timed too, into a scratch file. Every figure is the
// lowest of three runs.
#include "digest/DigestPipeline.h"
#include "digest/sha2.h"
#include "jet/write/DatabaseCreator.h"
#include "regfile/template/RegistrationSchema.h"
#include "jet/write/DatabaseWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double systemSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_stime.tv_sec) + u.ru_stime.tv_usec / 1e6;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

std::string keyText(long i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "KEY%07ld", i);
    return buf;
}

constexpr std::size_t kHex = tolvane::digest::kSha512HexLength;

constexpr long kRowsPerBlock = 256;

struct Run {
    double seconds = 0;
    double cpu = 0;
    double system = 0;
    double closeSeconds = 0;
    long peakAtTenth = 0;
    long peakAtEnd = 0;
    int commits = 0;  // periodic commits along the way
    std::size_t workers = 0;  // hashing threads beside the inserting one
    std::string last;
};

// Hashes and inserts `rows` rows into a new registration file at `path`,
// hashing `block` rows before inserting them and, with `commitEachSecond`,
// committing after the first block that ends a second after the last
// commit, as the registration-file writer does.
Run hashAndInsert(const std::string& path, long rows, long block, bool commitEachSecond = true) {
    {
        // A file left by an earlier run goes first, and the system finishes
        // freeing it before the clock starts, so that its clean-up is not
        // timed as part of this run.
        std::filesystem::remove(path);
        ::sync();
        const auto bytes = tolvane::regfile::newRegistrationDatabase();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Run r;
    const double cpu0 = cpuSeconds();
    const double system0 = systemSeconds();
    const auto t0 = Clock::now();
    {
        auto db = tolvane::jet::DatabaseWriter::open(path);
        auto& hash = db->table("Hash");
        // Blocks are hashed on the pipeline's worker threads while this
        // thread inserts, as the registration-file writer does; a block of
        // one row is hashed here, row by row.
        tolvane::digest::DigestPipeline hashed(
            1, rows + 1, block, kHex,
            [](tolvane::digest::Sha512Hasher& hasher, std::string&, long first, long count, char* out) {
                for (long k = 0; k < count; ++k)
                    hasher.hexInto(keyText(first + k), "FullVersion", out + static_cast<std::size_t>(k) * kHex);
            },
            block > 1 ? tolvane::digest::pipelineWorkers() : 0);
        r.workers = hashed.workers();
        // One row of values, refilled for every insert, as a caller writing
        // many rows would keep it.
        tolvane::jet::ColumnValues row{{"SerialHash", ""}};
        auto lastCommit = Clock::now();
        for (auto b = hashed.next(); b.count != 0; b = hashed.next()) {
            const long first = b.first, n = b.count;
            for (long k = 0; k < n; ++k) {
                row[0].second.assign(b.digests + static_cast<std::size_t>(k) * kHex, kHex);
                hash.insertRow(row);
                if (first + k == rows / 10) r.peakAtTenth = peakKiB();
            }
            if (commitEachSecond && Clock::now() - lastCommit >= std::chrono::seconds(1)) {
                db->commit();
                ++r.commits;
                lastCommit = Clock::now();
            }
        }
        r.last = row[0].second;
        const auto c0 = Clock::now();
        db->close();
        r.closeSeconds = seconds(c0);
    }
    r.seconds = seconds(t0);
    r.cpu = cpuSeconds() - cpu0;
    r.system = systemSeconds() - system0;
    r.peakAtEnd = peakKiB();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: jet_write OUTPUT.mdb [ROWS]\n");
        return 2;
    }
    const std::string path = argv[1];
    const long rows = argc > 2 ? std::stol(argv[2]) : 1000000;

    // The floor is the lowest of three runs, so that a burst of load on the
    // machine cannot make it look slow (and the ratios good).
    double hashSeconds = 1e9;
    double hashCpu = 1e9;
    std::size_t sink = 0;
    for (int turn = 0; turn < 3; ++turn) {
        const double cpu0 = cpuSeconds();
        const auto h0 = Clock::now();
        tolvane::digest::Sha512Hasher hasher;
        char hex[kHex];
        for (long i = 1; i <= rows; ++i) {
            hasher.hexInto(keyText(i), "FullVersion", hex);
            sink += static_cast<unsigned char>(hex[7]);
        }
        hashSeconds = std::min(hashSeconds, seconds(h0));
        hashCpu = std::min(hashCpu, cpuSeconds() - cpu0);
    }

    // Each form runs three times and keeps its lowest times, as the floor
    // does. The memory figures are the first blocked run's, which comes
    // before any other; the row-by-row runs write a scratch file.
    Run blocked;
    Run oneByOne;
    Run uncommitted;  // blocked, without the periodic commits
    const std::string scratch = path + ".row-by-row";
    const auto keepLowest = [](Run& best, Run r, bool first) {
        if (!first) {
            r.seconds = std::min(r.seconds, best.seconds);
            r.cpu = std::min(r.cpu, best.cpu);
            r.system = std::min(r.system, best.system);
            r.closeSeconds = std::min(r.closeSeconds, best.closeSeconds);
            r.commits = std::max(r.commits, best.commits);
            r.peakAtTenth = best.peakAtTenth;
            r.peakAtEnd = best.peakAtEnd;
        }
        best = std::move(r);
    };
    for (int turn = 0; turn < 3; ++turn) {
        keepLowest(blocked, hashAndInsert(path, rows, kRowsPerBlock), turn == 0);
        keepLowest(oneByOne, hashAndInsert(scratch, rows, 1), turn == 0);
        keepLowest(uncommitted, hashAndInsert(scratch, rows, kRowsPerBlock, false), turn == 0);
    }
    std::filesystem::remove(scratch);
    const auto size = std::filesystem::file_size(path);

    const auto t0 = Clock::now();
    std::uint32_t counted = 0;
    bool found = false;
    {
        auto db = tolvane::jet::DatabaseWriter::open(path);
        auto& hash = db->table("Hash");
        counted = hash.rowCount();
        found = hash.rows().findFirst("SerialHash", tolvane::jet::Value::text(blocked.last)).has_value();
        db->close();
    }
    const double findSeconds = seconds(t0);

    std::printf("rows                      %ld\n", rows);
    std::printf("hashing alone             %.0f rows/s (%.3f s; processor time %.3f s = %.0f rows/s)\n", rows / hashSeconds,
                hashSeconds, hashCpu, rows / hashCpu);
    std::printf("hash + insert (engine)    %.0f rows/s (%.3f s), %.2fx the hashing time (%zu hashing threads beside the inserting one)\n",
                rows / blocked.seconds, blocked.seconds, blocked.seconds / hashSeconds, blocked.workers);
    std::printf("  of which close (sync)   %.3f s; processor time %.3f s (system %.3f s) = %.0f rows/s, %.2fx the hashing's\n",
                blocked.closeSeconds, blocked.cpu, blocked.system, rows / blocked.cpu, blocked.cpu / hashCpu);
    std::printf("  of which %d commits     a run without them takes %.3f s, %.2fx the hashing time\n", blocked.commits,
                uncommitted.seconds, uncommitted.seconds / hashSeconds);
    std::printf("row by row (blocks of 1)  %.0f rows/s (%.3f s), %.2fx the hashing time; processor time %.3f s, %.2fx\n",
                rows / oneByOne.seconds, oneByOne.seconds, oneByOne.seconds / hashSeconds, oneByOne.cpu,
                oneByOne.cpu / hashCpu);
    std::printf("file                      %llu bytes, %.1f bytes/row, %llu pages\n",
                static_cast<unsigned long long>(size), static_cast<double>(size) / static_cast<double>(rows),
                static_cast<unsigned long long>(size / 4096));
    std::printf("peak memory               %ld KiB after %ld rows, %ld KiB after %ld rows\n", blocked.peakAtTenth,
                rows / 10, blocked.peakAtEnd, rows);
    std::printf("engine count + find last  %u rows, last digest %s, %.3f s\n", counted, found ? "found" : "NOT FOUND",
                findSeconds);
    std::printf("last digest               %s\n", blocked.last.c_str());
    const bool rightDigest = blocked.last == tolvane::digest::entryDigestAnsi(keyText(rows), "FullVersion");
    return (found && rightDigest && counted == rows && oneByOne.last == blocked.last && sink != 1) ? 0 : 1;
}

// Writing a registration file of many rows through the Jet engine.
//   jet_write OUTPUT.mdb [ROWS]
// Prints the hashing floor (entry digests alone), the end-to-end rate of
// hashing and inserting, bytes of file per row, peak memory at a tenth of
// the rows and at the end, and the time to count the rows and to find the
// last digest in the finished file with the engine.
#include "digest/sha2.h"
#include "platform/jet/write/DatabaseCreator.h"
#include "platform/jet/write/DatabaseWriter.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>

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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: jet_write OUTPUT.mdb [ROWS]\n");
        return 2;
    }
    const std::string path = argv[1];
    const long rows = argc > 2 ? std::stol(argv[2]) : 1000000;

    const double hashCpu0 = cpuSeconds();
    auto t0 = Clock::now();
    std::size_t sink = 0;
    for (long i = 1; i <= rows; ++i) sink += tolvane::digest::entryDigestAnsi(keyText(i), "FullVersion")[7];
    const double hashSeconds = seconds(t0);
    const double hashCpu = cpuSeconds() - hashCpu0;

    {
        const auto bytes = tolvane::jet::write::newRegistrationDatabase();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    long peakAtTenth = 0;
    std::string last;
    double closeSeconds = 0;
    const double cpu0 = cpuSeconds();
    const double system0 = systemSeconds();
    t0 = Clock::now();
    {
        auto db = tolvane::jet::DatabaseWriter::open(path);
        auto& hash = db->table("Hash");
        // One row of values, refilled for every insert, as a caller writing
        // many rows would keep it.
        tolvane::jet::ColumnValues row{{"SerialHash", ""}};
        for (long i = 1; i <= rows; ++i) {
            row[0].second = tolvane::digest::entryDigestAnsi(keyText(i), "FullVersion");
            hash.insertRow(row);
            if (i == rows / 10) peakAtTenth = peakKiB();
        }
        last = row[0].second;
        const auto c0 = Clock::now();
        db->close();
        closeSeconds = seconds(c0);
    }
    const double writeSeconds = seconds(t0);
    const double writeCpu = cpuSeconds() - cpu0;
    const double writeSystem = systemSeconds() - system0;
    const auto size = std::filesystem::file_size(path);

    t0 = Clock::now();
    std::uint32_t counted = 0;
    bool found = false;
    {
        auto db = tolvane::jet::DatabaseWriter::open(path);
        auto& hash = db->table("Hash");
        counted = hash.rowCount();
        found = hash.findFirst("SerialHash", last).has_value();
        db->close();
    }
    const double findSeconds = seconds(t0);

    std::printf("rows                      %ld\n", rows);
    std::printf("hashing alone             %.0f rows/s (%.3f s; processor time %.3f s = %.0f rows/s)\n", rows / hashSeconds,
                hashSeconds, hashCpu, rows / hashCpu);
    std::printf("hash + insert (engine)    %.0f rows/s (%.3f s), %.2fx the hashing time\n", rows / writeSeconds,
                writeSeconds, writeSeconds / hashSeconds);
    std::printf("  of which close (sync)   %.3f s; processor time %.3f s (system %.3f s) = %.0f rows/s, %.2fx the hashing's\n",
                closeSeconds, writeCpu, writeSystem, rows / writeCpu, writeCpu / hashCpu);
    std::printf("file                      %llu bytes, %.1f bytes/row, %llu pages\n",
                static_cast<unsigned long long>(size), static_cast<double>(size) / static_cast<double>(rows),
                static_cast<unsigned long long>(size / 4096));
    std::printf("peak memory               %ld KiB after %ld rows, %ld KiB after %ld rows\n", peakAtTenth, rows / 10,
                peakKiB(), rows);
    std::printf("engine count + find last  %u rows, last digest %s, %.3f s\n", counted, found ? "found" : "NOT FOUND",
                findSeconds);
    std::printf("last digest               %s\n", last.c_str());
    return (found && counted == rows && sink != 1) ? 0 : 1;
}

// SHA256File over one file: prints the digest and the best wall time of
// REPEATS runs, for bench/digest.sh to set beside openssl and sha256sum.
//   digest_file PATH [REPEATS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "digest/sha2.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: digest_file PATH [REPEATS]\n");
        return 2;
    }
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 1;
    double best = 1e30;
    std::string digest;
    try {
        for (int i = 0; i < repeats; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            digest = SHA256File(QString::fromLocal8Bit(argv[1]));
            const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
            if (dt.count() < best) best = dt.count();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%s %.4f\n", digest.c_str(), best);
    return 0;
}

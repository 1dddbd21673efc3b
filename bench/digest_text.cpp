// SHA512String on 1,000,000 texts of 40 characters against a bare OpenSSL
// loop over the same Windows-1252 bytes (one fetched digest, one reused
// context, raw digest only). Also shows the bulk Sha512Hasher.
//   digest_text [COUNT] [REPEATS]
#include <openssl/evp.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "digest/sha2.h"
#include "platform/CodePage.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double seconds(F&& body) {
    const auto t0 = Clock::now();
    body();
    const std::chrono::duration<double> dt = Clock::now() - t0;
    return dt.count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;

    // Key-like texts: upper-case letters and digits in groups, 40 characters.
    std::mt19937 rng(42);
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::vector<QString> texts;
    std::vector<std::string> ansi;
    texts.reserve(count);
    ansi.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        QString t;
        t.reserve(40);
        for (int c = 0; c < 40; ++c) t += QLatin1Char((c % 5 == 4) ? '-' : kAlphabet[rng() % 32]);
        ansi.push_back(tolvane::platform::toAnsi(t));
        texts.push_back(std::move(t));
    }

    unsigned long long sink = 0;  // keeps the loops from being optimised away
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA512", nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();

    auto ourLoop = [&] {
        for (const QString& t : texts) sink += static_cast<unsigned char>(SHA512String(t)[0]);
    };
    auto hasherLoop = [&] {
        tolvane::digest::Sha512Hasher h;
        char out[tolvane::digest::kSha512HexLength];
        for (const std::string& a : ansi) {
            h.hexInto(a, out);
            sink += static_cast<unsigned char>(out[0]);
        }
    };
    auto bareLoop = [&] {
        unsigned char raw[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        for (const std::string& a : ansi) {
            EVP_DigestInit_ex2(ctx, md, nullptr);
            EVP_DigestUpdate(ctx, a.data(), a.size());
            EVP_DigestFinal_ex(ctx, raw, &len);
            sink += raw[0];
        }
    };

    // The three loops take turns, so that load from other processes falls
    // on all of them alike; the best run of each counts.
    double ours = 1e30, hasher = 1e30, bare = 1e30;
    for (int r = 0; r < repeats; ++r) {
        bare = std::min(bare, seconds(bareLoop));
        ours = std::min(ours, seconds(ourLoop));
        hasher = std::min(hasher, seconds(hasherLoop));
    }
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);

    const double n = static_cast<double>(count);
    std::printf("texts: %zu of 40 characters, best of %d runs\n", count, repeats);
    std::printf("%-34s %12.0f digests/s\n", "SHA512String", n / ours);
    std::printf("%-34s %12.0f digests/s\n", "Sha512Hasher::hexInto", n / hasher);
    std::printf("%-34s %12.0f digests/s\n", "bare OpenSSL loop (reused ctx)", n / bare);
    std::printf("SHA512String / bare loop: %.2fx (target >= 0.80x)\n", bare / ours);
    std::printf("Sha512Hasher / bare loop: %.2fx\n", bare / hasher);
    std::fprintf(stderr, "(%llu)\n", sink);
    return 0;
}

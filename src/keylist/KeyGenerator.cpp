#include "keylist/KeyGenerator.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>

#include "keylist/CsvDelimiter.h"
#include "platform/Error.h"

namespace tolvane::keylist {
namespace {

constexpr std::size_t kPoolBytes = 64 << 10;
constexpr std::size_t kBlockBytes = 64 << 10;

// Characters that would not come back from a key list as one group of one
// key column: the import's delimiter candidates split the line, a double
// quote opens a quoted field, and "<" or ">" are the grid's markup.
bool breaksKeyList(char ch) {
    if (std::find(kDelimiterCandidates.begin(), kDelimiterCandidates.end(), ch) != kDelimiterCandidates.end())
        return true;
    return ch == '"' || ch == '<' || ch == '>';
}

std::string quoted(char ch) { return std::string("\"") + ch + '"'; }

// alphabet^length, or `cap` when that is more.
long long keySpace(std::size_t alphabet, int length, long long cap) {
    long long space = 1;
    for (int i = 0; i < length && space < cap; ++i)
        space = space > cap / static_cast<long long>(alphabet) ? cap : space * static_cast<long long>(alphabet);
    return std::min(space, cap);
}

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

}  // namespace

void checkKeyRequest(const KeyFormat& format, long long count) {
    if (count < 1 || count > kMaxGeneratedKeys) throw Error("The number of keys must be from 1 to 10,000,000.");
    if (format.groups < 1 || format.groups > kMaxKeyGroups)
        throw Error("The number of groups per key must be from 1 to 8.");
    if (format.groupLength < 1 || format.groupLength > kMaxKeyGroupLength)
        throw Error("The number of characters per group must be from 1 to 16.");
    const std::string& alphabet = format.alphabet;
    if (alphabet.empty()) throw Error("The alphabet is empty.");
    std::array<bool, 128> present{};
    for (const char ch : alphabet) {
        const auto code = static_cast<unsigned char>(ch);
        if (code <= 0x20 || code >= 0x7F)
            throw Error("The alphabet may hold only printable ASCII characters, no blanks.");
        if (breaksKeyList(ch))
            throw Error("The alphabet cannot hold " + quoted(ch) +
                        ": a key list keeps no , ; # | @ * - + & \" < or > in a key.");
        if (present[code]) throw Error("The alphabet holds " + quoted(ch) + " twice.");
        present[code] = true;
    }
    const long long space = keySpace(alphabet.size(), format.keyLength(), kMaxGeneratedKeys + 1);
    if (space < count)
        throw Error("Keys of " + std::to_string(format.keyLength()) + " characters over an alphabet of " +
                    std::to_string(alphabet.size()) + " give only " + std::to_string(space) +
                    " different keys, fewer than the " + std::to_string(count) + " asked for.");
}

KeyGenerator::KeyGenerator(KeyFormat format, long long count, Avoid avoid)
    : format_(std::move(format)), count_(count), avoid_(std::move(avoid)) {
    checkKeyRequest(format_, count_);
    const unsigned size = static_cast<unsigned>(format_.alphabet.size());
    acceptBelow_ = 256 - 256 % size;
}

unsigned char KeyGenerator::randomByte() {
    if (poolUsed_ == pool_.size()) {
        pool_.resize(kPoolBytes);
        if (RAND_bytes(pool_.data(), static_cast<int>(pool_.size())) != 1)
            throw Error("The system's secure random source gave no random bytes.");
        poolUsed_ = 0;
    }
    return pool_[poolUsed_++];
}

unsigned char KeyGenerator::randomIndex() {
    // Rejection: bytes from acceptBelow_ up would make the first 256 % size
    // characters more likely; they are drawn again.
    const auto size = static_cast<unsigned char>(format_.alphabet.size());
    for (;;) {
        const unsigned char b = randomByte();
        if (b < acceptBelow_) return static_cast<unsigned char>(b % size);
    }
}

void KeyGenerator::growSeen() {
    std::vector<std::uint64_t> old;
    old.swap(seen_);
    seen_.assign(std::max<std::size_t>(1024, old.size() * 2), 0);
    const std::size_t mask = seen_.size() - 1;
    for (const std::uint64_t fp : old) {
        if (fp == 0) continue;
        std::size_t i = mix(fp) & mask;
        while (seen_[i] != 0) i = (i + 1) & mask;
        seen_[i] = fp;
    }
}

bool KeyGenerator::seenBefore(std::uint64_t fingerprint) {
    if (fingerprint == 0) {
        const bool was = seenZero_;
        seenZero_ = true;
        return was;
    }
    // At most half full, so probes stay short.
    if ((seenCount_ + 1) * 2 > seen_.size()) growSeen();
    const std::size_t mask = seen_.size() - 1;
    std::size_t i = mix(fingerprint) & mask;
    while (seen_[i] != 0) {
        if (seen_[i] == fingerprint) return true;
        i = (i + 1) & mask;
    }
    seen_[i] = fingerprint;
    ++seenCount_;
    return false;
}

void KeyGenerator::writeLines(const Sink& sink, const Progress& progress) {
    // Room for every key at once, so the table never grows during the run.
    std::size_t slots = 1024;
    while (slots < static_cast<std::size_t>(count_) * 2) slots *= 2;
    seen_.assign(slots, 0);
    seenZero_ = false;
    seenCount_ = 0;

    const std::size_t size = format_.alphabet.size();
    const int length = format_.keyLength();
    // Draws that repeat a key or hit an avoided one are made again. Where
    // the keys asked for fill the whole space (or what avoidance leaves of
    // it), collecting the last ones takes about count * ln(count) draws;
    // this bound is far above that, so it is reached only when too few keys
    // are left to find.
    const long long maxDraws = std::max<long long>(64 * count_, 1 << 20);
    long long draws = 0;
    std::string key(static_cast<std::size_t>(length), '\0');
    std::string block;
    block.reserve(kBlockBytes + format_.lineBytes());
    for (long long made = 0; made < count_;) {
        if (++draws > maxDraws)
            throw Error("Only " + std::to_string(made) + " different keys of this format were found that the "
                        "registration file does not hold; " + std::to_string(count_) + " were asked for.");
        std::uint64_t fingerprint = 0;
        for (int i = 0; i < length; ++i) {
            const unsigned char index = randomIndex();
            key[static_cast<std::size_t>(i)] = format_.alphabet[index];
            fingerprint = fingerprint * size + index;
        }
        // An avoided key stays among those seen: drawn again, it is refused
        // without being hashed again.
        if (seenBefore(fingerprint)) continue;
        if (avoid_ && avoid_(key)) continue;
        ++made;
        for (int g = 0; g < format_.groups; ++g) {
            if (g > 0) block += '-';
            block.append(key, static_cast<std::size_t>(g * format_.groupLength),
                         static_cast<std::size_t>(format_.groupLength));
        }
        block += "\r\n";
        if (block.size() >= kBlockBytes || made == count_) {
            sink(block);
            block.clear();
            if (progress) progress(made);
        }
    }
}

}  // namespace tolvane::keylist

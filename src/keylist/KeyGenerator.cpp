#include "keylist/KeyGenerator.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>

#include "keylist/CsvDelimiter.h"
#include "keylist/FingerprintSet.h"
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

// "1 character", "5 characters".
std::string counted(long long n, const char* noun) {
    return std::to_string(n) + ' ' + noun + (n == 1 ? "" : "s");
}

// alphabet^length, or `cap` when that is more.
long long keySpace(std::size_t alphabet, int length, long long cap) {
    long long space = 1;
    for (int i = 0; i < length && space < cap; ++i)
        space = space > cap / static_cast<long long>(alphabet) ? cap : space * static_cast<long long>(alphabet);
    return std::min(space, cap);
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
        throw Error("Keys of " + counted(format.keyLength(), "character") + " over an alphabet of " +
                    std::to_string(alphabet.size()) + " give only " + counted(space, "different key") +
                    ", fewer than the " + std::to_string(count) + " asked for.");
}

KeyGenerator::KeyGenerator(KeyFormat format, long long count, Avoid avoid)
    : format_(std::move(format)), count_(count), avoid_(std::move(avoid)) {
    checkKeyRequest(format_, count_);
    // Rejection: bytes from the largest multiple of the alphabet's size up
    // would make the first 256 % size characters more likely; they are drawn
    // again. A table instead of a division per character.
    const unsigned size = static_cast<unsigned>(format_.alphabet.size());
    const unsigned acceptBelow = 256 - 256 % size;
    for (unsigned b = 0; b < 256; ++b) byteIndex_[b] = b < acceptBelow ? static_cast<unsigned char>(b % size) : kRejected;
}

void KeyGenerator::refillPool() {
    pool_.resize(kPoolBytes);
    if (RAND_bytes(pool_.data(), static_cast<int>(pool_.size())) != 1)
        throw Error("The system's secure random source gave no random bytes.");
    poolUsed_ = 0;
}

unsigned char KeyGenerator::randomIndex() {
    for (;;) {
        if (poolUsed_ == pool_.size()) refillPool();
        const unsigned char index = byteIndex_[pool_[poolUsed_++]];
        if (index != kRejected) return index;
    }
}

bool KeyGenerator::writeLines(const Sink& sink, const Progress& progress) {
    // Room for every key at once, so the table seldom grows during the run.
    FingerprintSet seen(static_cast<std::size_t>(count_));

    const std::size_t size = format_.alphabet.size();
    const auto length = static_cast<std::size_t>(format_.keyLength());
    const auto groupLength = static_cast<std::size_t>(format_.groupLength);
    // Draws that repeat a key or hit an avoided one are made again. Where
    // the keys asked for fill the whole space (or what avoidance leaves of
    // it), collecting the last ones takes about count * ln(count) draws;
    // this bound is far above that, so it is reached only when too few keys
    // are left to find.
    const long long maxDraws = std::max<long long>(64 * count_, 1 << 20);
    long long draws = 0;
    // Keys are drawn a batch at a time: the batch's slots of the seen set are
    // asked for first, then the keys are taken in the order drawn.
    constexpr std::size_t kBatch = 32;
    std::string keys(kBatch * length, '\0');
    std::array<std::uint64_t, kBatch> fingerprints;
    std::string block;
    block.reserve(kBlockBytes + format_.lineBytes());
    for (long long made = 0; made < count_;) {
        for (std::size_t k = 0; k < kBatch; ++k) {
            char* key = keys.data() + k * length;
            std::uint64_t fingerprint = 0;
            for (std::size_t i = 0; i < length; ++i) {
                const unsigned char index = randomIndex();
                key[i] = format_.alphabet[index];
                fingerprint = fingerprint * size + index;
            }
            fingerprints[k] = fingerprint;
            seen.prefetch(fingerprint);
        }
        for (std::size_t k = 0; k < kBatch && made < count_; ++k) {
            if (++draws > maxDraws)
                throw Error("Only " + counted(made, "different key") + " of this format " +
                        (made == 1 ? "was" : "were") + " found that the registration file does not hold; " +
                        std::to_string(count_) + (count_ == 1 ? " was" : " were") + " asked for.");
            const std::string_view key(keys.data() + k * length, length);
            // An avoided key stays among those seen: drawn again, it is
            // refused without being hashed again.
            if (!seen.insert(fingerprints[k])) continue;
            if (avoid_ && avoid_(key)) continue;
            ++made;
            for (int g = 0; g < format_.groups; ++g) {
                if (g > 0) block += '-';
                block.append(key.substr(static_cast<std::size_t>(g) * groupLength, groupLength));
            }
            block += "\r\n";
            if (block.size() >= kBlockBytes || made == count_) {
                sink(block);
                // Told while the block just handed on is still intact.
                const bool goOn = !progress || progress(made);
                block.clear();
                if (!goOn) return false;
            }
        }
    }
    return true;
}

}  // namespace tolvane::keylist

#pragma once
// New serial keys from the system's secure random source (OpenSSL's
// RAND_bytes). Each character is uniform over the alphabet: a random byte is
// taken only when it falls below the largest multiple of the alphabet's size,
// so no character is favoured the way a plain "byte modulo size" would favour
// the first ones. Keys are unique within one batch and can be made to avoid
// a caller's set (the keys a registration file already holds).
//
// Keys come out as the plain-text export writes key lines: the groups joined
// by "-", each line ended by CR LF, ASCII (and so Windows-1252) bytes. The
// alphabet is limited to characters that such a file carries back into the
// grid unchanged, one group per key column.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::keylist {

inline constexpr long long kMaxGeneratedKeys = 10'000'000;
inline constexpr int kMaxKeyGroups = 8;
inline constexpr int kMaxKeyGroupLength = 16;
// Capital letters and digits without the look-alikes 0, O, 1, I and L.
inline constexpr char kDefaultKeyAlphabet[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";

struct KeyFormat {
    int groups = 3;
    int groupLength = 5;
    std::string alphabet = kDefaultKeyAlphabet;

    int keyLength() const { return groups * groupLength; }
    // Bytes of one key line with its CR LF.
    std::size_t lineBytes() const { return static_cast<std::size_t>(keyLength() + groups - 1 + 2); }
};

// Throws tolvane::Error with the reason when `count` keys of `format` cannot
// be made: a size out of range, an alphabet character that a key list cannot
// carry (blanks, control and non-ASCII characters, the import's delimiter
// candidates, double quotes, "<" and ">"), a character given twice, or fewer
// distinct keys than asked for.
void checkKeyRequest(const KeyFormat& format, long long count);

class KeyGenerator {
public:
    // Whether a key (its groups written together, ASCII) must not be made.
    using Avoid = std::function<bool(std::string_view keyText)>;
    // Receives the text a block at a time.
    using Sink = std::function<void(std::string_view block)>;
    // Told the number of keys written so far; false stops the run.
    using Progress = std::function<bool(long long keysDone)>;

    // Checks the request (checkKeyRequest).
    KeyGenerator(KeyFormat format, long long count, Avoid avoid = {});

    const KeyFormat& format() const { return format_; }
    long long count() const { return count_; }
    // Bytes of the whole text.
    std::uint64_t textBytes() const { return static_cast<std::uint64_t>(count_) * format_.lineBytes(); }

    // Makes all the keys and hands their lines to `sink` in blocks of about
    // 64 KiB, calling `progress` after each block (the block handed to `sink`
    // stays valid until it returns). False when `progress`
    // stopped it. Throws tolvane::Error when the random source fails, or when
    // `avoid` leaves too few keys to find.
    bool writeLines(const Sink& sink, const Progress& progress = {});

private:
    void refillPool();
    // A uniform index into the alphabet, from the pool of random bytes.
    unsigned char randomIndex();
    KeyFormat format_;
    long long count_;
    Avoid avoid_;
    static constexpr unsigned char kRejected = 0xFF;  // no alphabet is that long
    unsigned char byteIndex_[256];  // a random byte's alphabet index, or kRejected
    std::vector<unsigned char> pool_;
    std::size_t poolUsed_ = 0;
    // The keys made so far are kept by fingerprint (FingerprintSet): the
    // key as a number in base alphabet-size, taken modulo 2^64. Where every
    // key fits in 64 bits this is the key itself; beyond that, two different
    // keys share a fingerprint with a chance of 2^-64, which costs only one
    // more draw, while the same key always has the same fingerprint: a batch
    // never holds a key twice.
};

}  // namespace tolvane::keylist

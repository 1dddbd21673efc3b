#pragma once
// Digest text: lower-case hexadecimal, 64 characters for SHA-256 and 128 for
// SHA-512. Texts are hashed as their Windows-1252 bytes (platform/CodePage.h).
#include <QString>
#include <QStringView>
#include <cstddef>
#include <string>
#include <string_view>

// SHA-256 of a file's contents, read through one 8192-byte buffer. Throws
// tolvane::Error with "Cannot open file "<full path>". <reason>" when the
// file cannot be opened (missing, a folder, no right to read).
std::string SHA256File(const QString& FileName);

// SHA-512 of the Windows-1252 bytes of a text.
std::string SHA512String(QStringView SomeString);

struct evp_md_ctx_st;

namespace tolvane::digest {

inline constexpr std::size_t kSha256HexLength = 64;
inline constexpr std::size_t kSha512HexLength = 128;

// SHA-512 digest text of bytes that are already Windows-1252.
std::string sha512HexOfAnsi(std::string_view ansiBytes);

// The entry digest: SHA512String of the key text immediately followed by the
// ID string. Every caller forms entry digests here; whether the ID string is
// trimmed first is the caller's decision.
std::string entryDigest(QStringView key, QStringView idString);
std::string entryDigestAnsi(std::string_view keyAnsi, std::string_view idAnsi);

// For callers that hash many texts in a row (a registration file or a script
// of a million keys): keeps one hash context for its whole life instead of
// creating one per text. Not shared between threads; give each its own.
class Sha512Hasher {
public:
    Sha512Hasher();
    ~Sha512Hasher();
    Sha512Hasher(Sha512Hasher&& other) noexcept;
    Sha512Hasher& operator=(Sha512Hasher&& other) noexcept;
    Sha512Hasher(const Sha512Hasher&) = delete;
    Sha512Hasher& operator=(const Sha512Hasher&) = delete;

    // Writes the 128 digest characters of `ansiBytes` to out[0..127]; no
    // terminating zero.
    void hexInto(std::string_view ansiBytes, char* out);
    // The same for the bytes of `first` immediately followed by those of
    // `second`, without joining them first (key and ID string of an entry).
    void hexInto(std::string_view first, std::string_view second, char* out);
    // The digest itself, its 64 bytes into out[0..63], for callers that
    // compare digests rather than store their text.
    void bytesInto(std::string_view first, std::string_view second, unsigned char* out);

    std::string hex(std::string_view ansiBytes);
    std::string entryDigestAnsi(std::string_view keyAnsi, std::string_view idAnsi);
    std::string entryDigest(QStringView key, QStringView idString);

private:
    evp_md_ctx_st* ctx_;
    std::string ansi_;  // reused conversion buffer of entryDigest
};

}  // namespace tolvane::digest

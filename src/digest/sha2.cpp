/*
 * Computes SHA-256 digests of files and SHA-512 digests of texts or bytes, both as lower-case
 * hexadecimal. Each digest calls begin on a context, feeds it, then finishes it. The free
 * functions use the calling thread's scratch context and conversion buffer, while Sha512Hasher
 * keeps a context of its own. Texts are converted to Windows-1252 bytes before they are hashed.
 */
#include "digest/sha2.h"

#include <array>
#include <utility>

#include "digest/AnsiBytes.h"
#include "digest/Evp.h"
#include "digest/ReadOnlyFile.h"
#include "digest/ThreadScratch.h"
#include "platform/CodePage.h"

namespace tolvane::digest {
namespace {

constexpr const char* kSha256 = "SHA-256";
constexpr const char* kSha512 = "SHA-512";

// One file block; the file is streamed through it, so memory use does not
// depend on the file's size.
constexpr std::size_t kFileBlock = 8192;

// Feeding the two views one after the other gives the digest of their concatenation without
// building a joined copy; an empty view feeds nothing.
void sha512Feed(EVP_MD_CTX* ctx, std::string_view first, std::string_view second) {
    detail::begin(ctx, detail::sha512(), kSha512);
    detail::feed(ctx, first.data(), first.size(), kSha512);
    detail::feed(ctx, second.data(), second.size(), kSha512);
}

void sha512Into(EVP_MD_CTX* ctx, std::string_view first, std::string_view second, char* out) {
    sha512Feed(ctx, first, second);
    detail::finishHex(ctx, out, kSha512);
}

std::string sha512Text(std::string_view first, std::string_view second) {
    // The string is sized to 128 characters first, so finishHex can write straight into its
    // storage.
    std::string out(kSha512HexLength, '\0');
    sha512Into(detail::threadScratch().ctx.get(), first, second, out.data());
    return out;
}

// Converts the texts into the thread's buffer and hashes them.
std::string sha512OfTexts(QStringView first, QStringView second) {
    detail::ThreadScratch& s = detail::threadScratch();
    // clear() empties the reused buffer before the conversion appends to it.
    s.ansi.clear();
    detail::appendAnsiBytesOfJoined(first, second, s.ansi);
    std::string out(kSha512HexLength, '\0');
    // The texts are already joined in the buffer, so the second view is empty.
    sha512Into(s.ctx.get(), s.ansi, {}, out.data());
    s.trim();
    return out;
}

}  // namespace

std::string sha512HexOfAnsi(std::string_view ansiBytes) { return sha512Text(ansiBytes, {}); }

std::string entryDigest(QStringView key, QStringView idString) { return sha512OfTexts(key, idString); }

std::string entryDigestAnsi(std::string_view keyAnsi, std::string_view idAnsi) { return sha512Text(keyAnsi, idAnsi); }

// The owning handle gives up its context, which the destructor frees.
Sha512Hasher::Sha512Hasher() : ctx_(detail::newContext().release()) {}

Sha512Hasher::~Sha512Hasher() { EVP_MD_CTX_free(ctx_); }

// The moved-from hasher keeps a null context, which EVP_MD_CTX_free accepts in its destructor.
Sha512Hasher::Sha512Hasher(Sha512Hasher&& other) noexcept
    : ctx_(std::exchange(other.ctx_, nullptr)), ansi_(std::move(other.ansi_)) {}

Sha512Hasher& Sha512Hasher::operator=(Sha512Hasher&& other) noexcept {
    if (this != &other) {
        // The hasher's own context is freed before it takes the other's, so none leaks.
        EVP_MD_CTX_free(ctx_);
        ctx_ = std::exchange(other.ctx_, nullptr);
        ansi_ = std::move(other.ansi_);
    }
    return *this;
}

void Sha512Hasher::hexInto(std::string_view ansiBytes, char* out) { sha512Into(ctx_, ansiBytes, {}, out); }

void Sha512Hasher::hexInto(std::string_view first, std::string_view second, char* out) {
    sha512Into(ctx_, first, second, out);
}

void Sha512Hasher::bytesInto(std::string_view first, std::string_view second, unsigned char* out) {
    sha512Feed(ctx_, first, second);
    detail::finishBytes(ctx_, out, kSha512);
}

std::string Sha512Hasher::hex(std::string_view ansiBytes) {
    std::string out(kSha512HexLength, '\0');
    hexInto(ansiBytes, out.data());
    return out;
}

std::string Sha512Hasher::entryDigestAnsi(std::string_view keyAnsi, std::string_view idAnsi) {
    std::string out(kSha512HexLength, '\0');
    hexInto(keyAnsi, idAnsi, out.data());
    return out;
}

// The member buffer is reused for each conversion, so hashing text after text needs no new
// allocation once it is large enough.
std::string Sha512Hasher::entryDigest(QStringView key, QStringView idString) {
    ansi_.clear();
    detail::appendAnsiBytesOfJoined(key, idString, ansi_);
    return hex(ansi_);
}

}  // namespace tolvane::digest

std::string SHA512String(QStringView SomeString) { return tolvane::digest::sha512OfTexts(SomeString, {}); }

std::string SHA256File(const QString& FileName) {
    using namespace tolvane::digest;
    // The file gets a fresh context instead of the thread's one, and it is freed on return or when
    // opening or reading throws.
    const detail::Context ctx = detail::newContext();
    detail::begin(ctx.get(), detail::sha256(), kSha256);
    detail::ReadOnlyFile file(FileName);
    std::array<unsigned char, kFileBlock> block;
    // Only the bytes a read delivered enter the hash; a short read is no
    // error, only 0 means the end of the file.
    while (const std::size_t got = file.read(block.data(), block.size()))
        detail::feed(ctx.get(), block.data(), got, kSha256);
    // 64 characters, two hex digits for each of the 32 digest bytes.
    std::string out(kSha256HexLength, '\0');
    detail::finishHex(ctx.get(), out.data(), kSha256);
    return out;
}

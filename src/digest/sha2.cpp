#include "digest/sha2.h"

#include <openssl/evp.h>

#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/CodePage.h"
#include "platform/Error.h"

namespace tolvane::digest {
namespace {

void toHex(const unsigned char* bytes, unsigned n, std::string& out) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out.resize(n * 2);
    for (unsigned i = 0; i < n; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
}

struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

std::string sha512HexOfAnsi(std::string_view bytes) {
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
    unsigned len = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha512(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), md.data(), &len) != 1)
        throw Error("SHA-512 is not available");
    std::string out;
    toHex(md.data(), len, out);
    return out;
}

std::string entryDigest(QStringView key, QStringView idString) {
    std::string bytes;
    platform::appendAnsi(key, bytes);
    platform::appendAnsi(idString, bytes);
    return sha512HexOfAnsi(bytes);
}

std::string entryDigestAnsi(std::string_view keyAnsi, std::string_view idAnsi) {
    std::string bytes;
    bytes.reserve(keyAnsi.size() + idAnsi.size());
    bytes.append(keyAnsi);
    bytes.append(idAnsi);
    return sha512HexOfAnsi(bytes);
}

}  // namespace tolvane::digest

std::string SHA512String(QStringView SomeString) {
    return tolvane::digest::sha512HexOfAnsi(tolvane::platform::toAnsi(SomeString));
}

std::string SHA256File(const QString& FileName) {
    const QString full = QFileInfo(FileName).absoluteFilePath();
    std::FILE* f = std::fopen(QFile::encodeName(FileName).constData(), "rb");
    if (!f) {
        throw tolvane::Error("Cannot open file \"" + full.toStdString() + "\". " + std::strerror(errno));
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> guard(f, &std::fclose);
    std::unique_ptr<EVP_MD_CTX, tolvane::digest::CtxFree> ctx(EVP_MD_CTX_new());
    EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
    std::array<char, 8192> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) EVP_DigestUpdate(ctx.get(), buf.data(), n);
    std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
    unsigned len = 0;
    EVP_DigestFinal_ex(ctx.get(), md.data(), &len);
    std::string out;
    tolvane::digest::toHex(md.data(), len, out);
    return out;
}

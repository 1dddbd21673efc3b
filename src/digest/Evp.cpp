#include "digest/Evp.h"

#include <string>

#include "digest/HexText.h"
#include "platform/Error.h"

namespace tolvane::digest::detail {
namespace {

[[noreturn]] void fail(const char* algorithm) {
    throw Error(std::string(algorithm) + " is not available in the cryptographic library");
}

// Never freed: the digests are used until the process ends, and freeing at
// exit could race with OpenSSL's own clean-up handler.
const EVP_MD* fetchOnce(const char* algorithm) {
    EVP_MD* md = EVP_MD_fetch(nullptr, algorithm, nullptr);
    if (!md) fail(algorithm);
    return md;
}

}  // namespace

const EVP_MD* sha256() {
    static const EVP_MD* const md = fetchOnce("SHA256");
    return md;
}

const EVP_MD* sha512() {
    static const EVP_MD* const md = fetchOnce("SHA512");
    return md;
}

Context newContext() {
    Context ctx(EVP_MD_CTX_new());
    if (!ctx) throw Error("Out of memory for a hash context");
    return ctx;
}

void begin(EVP_MD_CTX* ctx, const EVP_MD* md, const char* algorithm) {
    // The _ex2 form keeps the provider's context between texts when the
    // digest is the same, so a reused EVP_MD_CTX allocates nothing here.
    if (EVP_DigestInit_ex2(ctx, md, nullptr) != 1) fail(algorithm);
}

void feed(EVP_MD_CTX* ctx, const void* data, std::size_t n, const char* algorithm) {
    if (n != 0 && EVP_DigestUpdate(ctx, data, n) != 1) fail(algorithm);
}

unsigned int finishBytes(EVP_MD_CTX* ctx, unsigned char* out, const char* algorithm) {
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx, out, &len) != 1) fail(algorithm);
    return len;
}

void finishHex(EVP_MD_CTX* ctx, char* hexOut, const char* algorithm) {
    unsigned char md[EVP_MAX_MD_SIZE];
    const unsigned int len = finishBytes(ctx, md, algorithm);
    writeHex(md, len, hexOut);
}

}  // namespace tolvane::digest::detail

#include "digest/Evp.h"

#include <openssl/err.h>

#include <new>
#include <string>

#include "digest/HexText.h"
#include "platform/Error.h"

namespace tolvane::digest::detail {
namespace {

// Whether libcrypto's error queue says an allocation failed, or says
// nothing at all: the thread's error record is itself allocated on the
// first error, so memory running out can leave no reason behind. When
// hashing, a provider that cannot make its context (its allocation failed:
// the algorithm was fetched, so it exists) reports an initialisation error.
// The queue is emptied, so that the next failure is judged by its own errors.
bool allocationFailed(bool hashing) {
    bool any = false, memory = false;
    while (const unsigned long e = ERR_get_error()) {
        any = true;
        const int reason = ERR_GET_REASON(e);
        if (reason == ERR_R_MALLOC_FAILURE ||
            (hashing && ERR_GET_LIB(e) == ERR_LIB_EVP && reason == EVP_R_INITIALIZATION_ERROR))
            memory = true;
    }
    return memory || !any;
}

// A failed fetch: the algorithm is missing, unless memory ran out on the way.
[[noreturn]] void fail(const char* algorithm) {
    if (allocationFailed(false)) throw std::bad_alloc();
    throw Error(std::string(algorithm) + " is not available in the cryptographic library");
}

// Hashing with a fetched algorithm fails for want of memory, or of a
// provider that broke down; neither means the algorithm is missing.
[[noreturn]] void failHashing(const char* algorithm) {
    if (allocationFailed(true)) throw std::bad_alloc();
    throw Error(std::string("The cryptographic library failed to compute ") + algorithm);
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
    if (!ctx) {
        ERR_clear_error();
        throw std::bad_alloc();  // all that can keep libcrypto from making one
    }
    return ctx;
}

void begin(EVP_MD_CTX* ctx, const EVP_MD* md, const char* algorithm) {
    // The _ex2 form keeps the provider's context between texts when the
    // digest is the same, so a reused EVP_MD_CTX allocates nothing here.
    if (EVP_DigestInit_ex2(ctx, md, nullptr) != 1) failHashing(algorithm);
}

void feed(EVP_MD_CTX* ctx, const void* data, std::size_t n, const char* algorithm) {
    if (n != 0 && EVP_DigestUpdate(ctx, data, n) != 1) failHashing(algorithm);
}

unsigned int finishBytes(EVP_MD_CTX* ctx, unsigned char* out, const char* algorithm) {
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx, out, &len) != 1) failHashing(algorithm);
    return len;
}

void finishHex(EVP_MD_CTX* ctx, char* hexOut, const char* algorithm) {
    unsigned char md[EVP_MAX_MD_SIZE];
    const unsigned int len = finishBytes(ctx, md, algorithm);
    writeHex(md, len, hexOut);
}

}  // namespace tolvane::digest::detail

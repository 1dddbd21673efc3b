#pragma once
// The OpenSSL side of the digests. EVP_MD_fetch walks the provider tables
// and takes locks, which costs as much as hashing a short text, so each
// algorithm is fetched once per process and then shared by every thread
// (a fetched EVP_MD is immutable and safe to share).
#include <openssl/evp.h>

#include <cstddef>
#include <memory>

namespace tolvane::digest::detail {

const EVP_MD* sha256();
const EVP_MD* sha512();

struct ContextFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

// A new context, or std::bad_alloc when the library cannot make one.
Context newContext();

// Each throws tolvane::Error naming `algorithm` when libcrypto reports a
// failure, std::bad_alloc when that failure was an allocation's.
void begin(EVP_MD_CTX* ctx, const EVP_MD* md, const char* algorithm);
void feed(EVP_MD_CTX* ctx, const void* data, std::size_t n, const char* algorithm);
// Finalises the context and writes 2 * digest size characters to `hexOut`.
void finishHex(EVP_MD_CTX* ctx, char* hexOut, const char* algorithm);
// The digest's bytes into `out` (room for the algorithm's digest size); returns their number.
unsigned int finishBytes(EVP_MD_CTX* ctx, unsigned char* out, const char* algorithm);

}  // namespace tolvane::digest::detail

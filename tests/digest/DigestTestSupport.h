#pragma once
// Reference digests for the digest tests: OpenSSL's one-shot EVP_Digest
// formatted byte by byte with "%02x", independent of the code under test.
#include <openssl/evp.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace tolvane::test {

inline std::string referenceHex(const EVP_MD* md, std::string_view bytes) {
    unsigned char raw[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), raw, &len, md, nullptr);
    std::string out;
    char two[3];
    for (unsigned int i = 0; i < len; ++i) {
        std::snprintf(two, sizeof two, "%02x", raw[i]);
        out += two;
    }
    return out;
}

inline std::string referenceSha256(std::string_view bytes) { return referenceHex(EVP_sha256(), bytes); }
inline std::string referenceSha512(std::string_view bytes) { return referenceHex(EVP_sha512(), bytes); }

// The FIPS 180-4 example messages.
inline const std::string kTwoBlock256 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
inline const std::string kTwoBlock512 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
inline const std::string kMillionA(1000000, 'a');

}  // namespace tolvane::test

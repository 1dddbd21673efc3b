#pragma once
// Turns the bytes of a CSV/TXT file into UTF-8 text, chunk by chunk.
// A byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE; without one the
// bytes are Windows-1252 (the ANSI code page). Keys become digests, so a
// text that cannot be decoded exactly is refused rather than loaded with
// replacement characters: invalid UTF-8, unpaired UTF-16 surrogates, an odd
// trailing byte after a UTF-16 mark, and any NUL character (a binary file,
// or UTF-16 without a mark) raise tolvane::Error.
#include <cstddef>
#include <string>

namespace tolvane::keylist {

class CsvDecoder {
public:
    enum class Encoding { Unknown, Ansi, Utf8, Utf16LE, Utf16BE };

    // Appends the text of the next bytes to `out` (bytes of an incomplete
    // character wait for the next call).
    void feed(const char* data, std::size_t size, std::string& out);
    // The end of the file: flushes what waits, or throws if it is incomplete.
    void finish(std::string& out);

    Encoding encoding() const { return encoding_; }

private:
    void start(std::string& out);
    void decode(const unsigned char* p, std::size_t n, std::string& out);
    std::size_t decodeAnsi(const unsigned char* p, std::size_t n, std::string& out);
    std::size_t decodeUtf8(const unsigned char* p, std::size_t n, std::string& out);
    std::size_t decodeUtf16(const unsigned char* p, std::size_t n, std::string& out);

    Encoding encoding_ = Encoding::Unknown;
    std::string head_;   // the first bytes, until the mark can be told
    std::string carry_;  // bytes of a character that continues in the next chunk
};

}  // namespace tolvane::keylist

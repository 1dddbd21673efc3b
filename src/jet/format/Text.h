#pragma once
// Jet 4 text, read and written: UCS-2 little-endian, optionally in the
// compressed form that starts with FF FE (one byte per character until a 00
// byte switches to two bytes per character, and back), and the sort codes an
// index on a text column stores for the General sort order.
//
// Decoded text is UTF-8; unpaired surrogates become U+FFFD.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "jet/format/Coding.h"

namespace tolvane::jet {

// --- decoding --------------------------------------------------------------
// Plain UCS-2 LE (names in table definitions). An odd last byte is ignored.
std::string decodeUcs2(const uint8_t* bytes, std::size_t length);
// A stored text value, compressed or not.
std::string decodeText(const uint8_t* bytes, std::size_t length);
// The same into `out`, replacing its contents: scans reuse one string's
// buffer for every row instead of allocating per value.
void decodeTextInto(const uint8_t* bytes, std::size_t length, std::string& out);
// Appends code point cp as UTF-8.
void appendUtf8(std::string& out, uint32_t cp);

// --- encoding --------------------------------------------------------------
// UCS-2 little-endian bytes of UTF-8 text (characters outside the Basic
// Multilingual Plane become surrogate pairs). Raises an Error for text that
// is not UTF-8.
Bytes encodeUcs2(const std::string& utf8);
// Bytes of the text as plain UCS-2.
std::size_t ucs2Length(const std::string& utf8);

// The stored bytes of a Text value. With compression allowed, a value whose
// characters all lie in U+0001..U+00FF and that has between 3 and 1024
// characters is written as FF FE + one byte per character, as Access does;
// anything else is plain UCS-2.
Bytes encodeText(const std::string& utf8, bool compressionAllowed);
// The same into `out` (its bytes replaced, its capacity reused); returns the
// length of the text in plain UCS-2 bytes, which a column's length limits.
// Plain ASCII, the common case, is checked and copied in one pass.
std::size_t encodeTextInto(Bytes& out, std::string_view utf8, bool compressionAllowed);

// --- sort codes (General order, LCID 1033, version 0) ------------------------
// The code of one character: one byte, or two where `second` is non-zero;
// first == 0 where the character needs more than plain codes (this engine
// then has no key for it).
struct SortCode {
    uint8_t first = 0, second = 0;
};
SortCode generalSortCode(uint32_t cp);

// At most this many characters of a text are keyed.
inline constexpr std::size_t kMaxKeyCharacters = 255;
inline constexpr uint8_t kTextKeyFlag = 0x7F;  // an ascending key column

// Index key bytes of a text value without the leading 7F flag: the sort
// codes of its characters (trailing blanks dropped, at most 255), then 01 00.
// A character without plain codes is refused with an Error, so that no
// index ever receives a key that Access would sort otherwise.
Bytes generalTextSortKey(const std::string& utf8);
// Appends 7F and the General sort key of a stored Text value to `key`; a
// value of plain ASCII characters is keyed straight from its stored bytes.
// False, with `key` as it was, for a character without plain codes.
bool appendTextKey(Bytes& key, const uint8_t* data, std::size_t bytes);
// The same, raising generalTextSortKey's Error where that returns false.
void appendStoredTextKey(Bytes& key, const uint8_t* data, std::size_t bytes);

}  // namespace tolvane::jet

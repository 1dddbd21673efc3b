#pragma once
// Text values as Jet 4 stores them: UCS-2, optionally in the "compressed"
// form (FF FE, then one byte per character), and the sort-key bytes that an
// index on a text column holds for the General sort order.
#include "platform/jet/write/Bytes.h"

#include <string>
#include <string_view>

namespace tolvane::jet::write {

// The stored bytes of a Text value. With compression allowed, a value whose
// characters all lie in U+0001..U+00FF and that has between 3 and 1024
// characters is written as FF FE + one byte per character, as Access does;
// anything else is plain UCS-2.
Bytes encodeTextValue(const std::string& utf8, bool compressionAllowed);

// The same into `out` (its bytes replaced, its capacity reused); returns the
// length of the text in plain UCS-2 bytes, which a column's length limits.
// Plain ASCII, the common case, is checked and copied in one pass.
std::size_t encodeTextValueInto(Bytes& out, std::string_view utf8, bool compressionAllowed);

// Bytes of the text as plain UCS-2.
std::size_t ucs2Length(const std::string& utf8);

// Decodes either form (including the 00 byte that toggles between one- and
// two-byte characters inside a compressed value).
std::string decodeTextValue(const std::uint8_t* data, std::size_t bytes);

// Index key bytes of a text value in the General sort order (LCID 1033,
// version 0) without the leading 7F flag: one sort code per character, then
// 01 00. Only characters with a single plain sort code are supported (letters,
// digits, space and most ASCII punctuation); anything else is refused with an
// Error, so that no index ever receives a key that Access would sort otherwise.
Bytes generalTextSortKey(const std::string& utf8);

// Appends 7F and the General sort key of a stored Text value to `key`; a
// value of plain ASCII characters is keyed straight from its stored bytes.
void appendStoredTextKey(Bytes& key, const std::uint8_t* data, std::size_t bytes);

}  // namespace tolvane::jet::write

#pragma once
// Splitting one line of a CSV file (UTF-8, without its line end) into fields.
//
// Rules: a field loses its leading blanks (spaces; tabs are not blanks); a
// field of blanks alone that reaches the end of the line keeps one blank.
// A field that then begins with a double quote runs to its closing quote,
// may contain the delimiter, and has each doubled quote turned into one;
// text between the closing quote and the next delimiter is kept as it
// stands (`"ab"cd` gives `abcd`), and a quote that is never closed runs to
// the end of its line (a line end always ends a field: lines are split
// before fields, so a quoted field never continues on the next line).
// A vertical tab becomes CR LF. A delimiter at the end of the line adds no
// field; an empty line has no field.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "keylist/CsvDelimiter.h"

namespace tolvane::keylist {

namespace csvdetail {
inline std::string_view verticalTabsToCrLf(std::string_view text, std::string& buffer) {
    if (text.find('\v') == std::string_view::npos) return text;
    std::string converted;
    converted.reserve(text.size() + 16);
    for (char ch : text) {
        if (ch == '\v') converted += "\r\n";
        else converted.push_back(ch);
    }
    buffer.swap(converted);
    return buffer;
}
}  // namespace csvdetail

// Calls onField(index, text) for every field of `line` (delimiter: a
// character, or kNoDelimiter for one field per line); returns the number of
// fields. `text` is valid only during the call.
template <typename OnField>
std::size_t splitCsvLine(std::string_view line, int delimiter, std::string& scratch, OnField&& onField) {
    const std::size_t n = line.size();
    if (n == 0) return 0;
    auto nextDelimiter = [&](std::size_t from) {
        if (delimiter == kNoDelimiter) return n;
        // Key fields are short: a plain loop over the first bytes, then memchr.
        const char d = static_cast<char>(delimiter);
        const std::size_t stop = std::min(n, from + 16);
        std::size_t i = from;
        for (; i < stop; ++i)
            if (line[i] == d) return i;
        if (i == n) return n;
        const void* at = std::memchr(line.data() + i, d, n - i);
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - line.data()) : n;
    };
    std::string converted;
    // Vertical tabs are rare: a line without one skips the per-field search.
    const bool hasVerticalTab = line.find('\v') != std::string_view::npos;
    std::size_t pos = 0;
    std::size_t index = 0;
    for (;;) {
        const std::size_t fieldStart = pos;
        while (pos < n && line[pos] == ' ') ++pos;
        std::string_view text;
        if (pos < n && line[pos] == '"') {
            scratch.clear();
            ++pos;
            for (;;) {
                const std::size_t q = line.find('"', pos);
                if (q == std::string_view::npos) {
                    scratch.append(line.substr(pos));
                    pos = n;
                    break;
                }
                scratch.append(line.substr(pos, q - pos));
                if (q + 1 < n && line[q + 1] == '"') {
                    scratch.push_back('"');
                    pos = q + 2;
                    continue;
                }
                pos = q + 1;
                break;
            }
            const std::size_t d = nextDelimiter(pos);
            scratch.append(line.substr(pos, d - pos));
            pos = d;
            text = scratch;
        } else {
            const std::size_t d = nextDelimiter(pos);
            text = line.substr(pos, d - pos);
            if (text.empty() && pos > fieldStart && d == n) text = line.substr(pos - 1, 1);
            pos = d;
        }
        onField(index++, hasVerticalTab ? csvdetail::verticalTabsToCrLf(text, converted) : text);
        if (pos >= n) break;
        ++pos;               // the delimiter
        if (pos == n) break;  // at the end of the line it adds no field
    }
    return index;
}

}  // namespace tolvane::keylist

#pragma once
// The escaping that tolvane-cli's table outputs share (grid, inspect):
// backslash, TAB, CR and LF become \\, \t, \r and \n, so one record stays on one line.
#include <string>
#include <string_view>

namespace tolvane::cli {

// True for the characters that appendEscaped writes as two.
inline bool needsEscape(char ch) { return ch == '\\' || ch == '\t' || ch == '\r' || ch == '\n'; }

inline void appendEscaped(std::string_view text, std::string& out) {
    for (char ch : text) {
        switch (ch) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default: out.push_back(ch);
        }
    }
}

}  // namespace tolvane::cli

/*
 * Picks a CSV delimiter by counting each candidate in the first two lines, preferring a count that
 * both lines share.
 */
#include "keylist/CsvDelimiter.h"

#include <algorithm>

namespace tolvane::keylist {

std::size_t countDelimiter(std::string_view line, char ch, bool skipDoubled) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ch) continue;
        if (skipDoubled && i + 1 < line.size() && line[i + 1] == ch) {
            ++i;  // the pair is skipped whole
            continue;
        }
        ++count;
    }
    return count;
}

int detectDelimiter(std::string_view first, std::string_view second) {
    for (const bool skipDoubled : {true, false}) {
        int picked = kNoDelimiter;
        std::size_t best = 0;
        for (const char ch : kDelimiterCandidates) {
            const std::size_t a = countDelimiter(first, ch, skipDoubled);
            // A zero count never wins because best starts at 0. For example, "a;b;c" and "d;e;f"
            // give ';' with a count of 2.
            if (a == countDelimiter(second, ch, skipDoubled) && a > best) {
                best = a;
                picked = static_cast<unsigned char>(ch);
            }
        }
        if (picked != kNoDelimiter) return picked;
    }
    // Reached only when no candidate has the same nonzero count in both lines under either way of
    // counting.
    int picked = kNoDelimiter;
    std::size_t best = 0;
    for (const char ch : kDelimiterCandidates) {
        const std::size_t n = std::max(countDelimiter(first, ch, false), countDelimiter(second, ch, false));
        if (n > best) {
            best = n;
            picked = static_cast<unsigned char>(ch);
        }
    }
    return picked;
}

}  // namespace tolvane::keylist

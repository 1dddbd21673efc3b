#pragma once
// Finding a CSV file's field delimiter from its first two lines.
#include <array>
#include <cstddef>
#include <string_view>

namespace tolvane::keylist {

// The candidates, in the order in which they are tried (an earlier one wins a tie).
inline constexpr std::array<char, 10> kDelimiterCandidates = {',', ';', '#', '\t', '|', '@', '*', '-', '+', '&'};
inline constexpr int kNoDelimiter = -1;

// Occurrences of `ch` in `line`. With skipDoubled, a pair of adjacent `ch`
// counts as no occurrence; the line is read left to right in pairs, so a run
// of three counts one, a run of four none.
std::size_t countDelimiter(std::string_view line, char ch, bool skipDoubled);

// The delimiter for a file whose first lines are `first` and `second` (empty
// when the file has one line), or kNoDelimiter when no candidate occurs:
//  1. the candidate that occurs equally often in both lines (doubled ones not
//     counted) and more often than every candidate picked before it;
//  2. failing that, the same with every occurrence counted;
//  3. failing that, the candidate with the highest count in either line.
int detectDelimiter(std::string_view first, std::string_view second);

}  // namespace tolvane::keylist

#pragma once
// The CSV loader's engine: takes a file's bytes in chunks and fills a grid.
// Line n (from 0) becomes row originRow + n, its field k column originCol + k.
// At the end the row count is originRow + the number of lines and the
// column count is raised (never lowered) to originCol + the widest line's
// field count. Lines end at CR LF, LF or CR; a line end at the very end of
// the text adds no empty line. Failures raise tolvane::Error; the grid then
// holds what was loaded so far.
#include <cstddef>
#include <string>

#include "keylist/CsvDecoder.h"
#include "keylist/KeyGrid.h"

namespace tolvane::keylist {

class CsvReader {
public:
    // maxRows < 0: no limit; otherwise lines after the first maxRows are ignored.
    CsvReader(KeyGrid& grid, int originCol, int originRow, int maxRows = -1);

    void feed(const char* data, std::size_t size);
    // The end of the file. Throws when the text holds no line at all.
    void finish();

    bool wantsMore() const { return !full_; }
    int delimiter() const { return delimiter_; }  // kNoDelimiter until known, or when there is none
    std::size_t lines() const { return lines_; }

private:
    void takeLines(bool atEnd);
    void line(std::string_view text);
    void store(std::string_view text);

    KeyGrid& grid_;
    int originCol_;
    int originRow_;
    long long maxRows_;
    CsvDecoder decoder_;
    std::string text_;       // decoded text not yet split into lines
    std::size_t scanned_ = 0;  // text_[0..scanned_) holds no line end
    std::string firstLine_;  // held until the second line tells the delimiter
    bool delimiterKnown_ = false;
    int delimiter_ = -1;
    std::size_t lines_ = 0;
    std::size_t widest_ = 0;
    bool full_ = false;
    std::string scratch_;
};

}  // namespace tolvane::keylist

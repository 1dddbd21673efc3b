/*
 * Fills a KeyGrid from chunks. feed decodes bytes into text_, takeLines cuts complete lines off
 * its front, and line holds the first line until the second lets detectDelimiter choose. store
 * then splits each line into fields and writes them as one grid row. Once maxRows lines are taken,
 * full_ stops all further decoding. finish flushes the decoder, stores a lone first line and sets
 * the row and column counts.
 */
#include "keylist/CsvReader.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "keylist/CsvDelimiter.h"
#include "keylist/CsvFields.h"
#include "platform/Error.h"

namespace tolvane::keylist {

CsvReader::CsvReader(KeyGrid& grid, int originCol, int originRow, int maxRows)
    : grid_(grid), originCol_(std::max(originCol, 0)), originRow_(std::max(originRow, 0)), maxRows_(maxRows) {
    // With a limit of 0 nothing is decoded, and finish sets the counts without throwing.
    full_ = maxRows_ == 0;
}

void CsvReader::feed(const char* data, std::size_t size) {
    if (full_) return;
    decoder_.feed(data, size, text_);
    takeLines(false);
}

void CsvReader::finish() {
    if (!full_) {
        decoder_.finish(text_);
        takeLines(true);
    }
    // This also runs when maxRows is 1, because full_ is set after the first line, before any
    // second line arrives.
    if (!delimiterKnown_ && lines_ == 1) {
        // A one-line file: its line meets an empty second line.
        delimiter_ = detectDelimiter(firstLine_, {});
        delimiterKnown_ = true;
        store(firstLine_);
    }
    if (lines_ == 0 && maxRows_ != 0) throw Error("The file holds no line of text.");
    if (lines_ > static_cast<std::size_t>(INT_MAX - originRow_)) throw Error("The file has too many lines.");
    grid_.SetRowCount(originRow_ + static_cast<int>(lines_));
    const long long cols = static_cast<long long>(originCol_) + static_cast<long long>(widest_);
    if (cols > INT_MAX) throw Error("The file has too many fields on one line.");
    if (cols > grid_.ColCount()) grid_.SetColCount(static_cast<int>(cols));
}

void CsvReader::takeLines(bool atEnd) {
    std::size_t start = 0;
    const char* t = text_.data();
    const std::size_t n = text_.size();
    std::size_t from = scanned_;
    auto find = [&](char ch, std::size_t at) {
        const void* p = std::memchr(t + at, ch, n - at);
        return p ? static_cast<std::size_t>(static_cast<const char*>(p) - t) : n;
    };
    // The next CR and the next LF are each looked up again only once they
    // are passed, so text with LF line ends is searched for CR once, not
    // once per line (and text with CR line ends for LF).
    std::size_t crAt = find('\r', from);
    std::size_t lfAt = find('\n', from);
    while (!full_) {
        // The first CR or LF from `from` on.
        if (crAt < from) crAt = find('\r', from);
        if (lfAt < from) lfAt = find('\n', from);
        const std::size_t end = std::min(crAt, lfAt);
        // No line end is left. At the end, the remaining text is the last line. A line end that is
        // the last character leaves start at n, so no empty line is added.
        if (end == n) {
            from = n;
            if (atEnd && start < n) {
                line(std::string_view(t + start, n - start));
                start = n;
            }
            break;
        }
        std::size_t next = end + 1;
        if (t[end] == '\r') {
            // For example, "b\r" with more to come is kept and scanning resumes at the CR, so a
            // "\n" that begins the next chunk joins it as one CR LF.
            if (end + 1 == n && !atEnd) {
                from = end;  // a LF may follow in the next chunk
                break;
            }
            if (end + 1 < n && t[end + 1] == '\n') ++next;
        }
        line(std::string_view(t + start, end - start));
        start = from = next;
    }
    if (full_) {
        text_.clear();
        scanned_ = 0;
        return;
    }
    // Only the text already cut into lines is dropped. scanned_ spares the next call from
    // searching again the part already known to hold no line end.
    text_.erase(0, start);
    scanned_ = from - start;
}

void CsvReader::line(std::string_view text) {
    ++lines_;
    if (maxRows_ >= 0 && static_cast<long long>(lines_) >= maxRows_) full_ = true;
    if (delimiterKnown_) {
        store(text);
        return;
    }
    if (lines_ == 1) {
        firstLine_.assign(text);
        return;
    }
    delimiter_ = detectDelimiter(firstLine_, text);
    delimiterKnown_ = true;
    // The first line belongs one row above the current line, so lines_ is lowered while it is
    // stored.
    --lines_;  // store() counts rows from lines_
    store(firstLine_);
    ++lines_;
    firstLine_.clear();
    firstLine_.shrink_to_fit();
    store(text);
}

void CsvReader::store(std::string_view text) {
    const long long row = static_cast<long long>(originRow_) + static_cast<long long>(lines_) - 1;
    if (row >= INT_MAX) throw Error("The file has too many lines.");
    // A line of n bytes has at most n fields, so its length bounds the last column before the
    // split.
    const long long lastCol = static_cast<long long>(originCol_) + static_cast<long long>(text.size());
    if (lastCol >= INT_MAX) throw Error("The file has too many fields on one line.");
    KeyGrid::RowWriter cells(grid_, static_cast<int>(row), originCol_);
    const std::size_t fields =
        splitCsvLine(text, delimiter_, scratch_, [&](std::size_t, std::string_view field) { cells.add(field); });
    widest_ = std::max(widest_, fields);
}

}  // namespace tolvane::keylist

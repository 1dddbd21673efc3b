#pragma once
// The text of the export view as a compact list of lines: UTF-8 bytes in
// fixed blocks that never move, plus one (pointer, size) span per line. A
// million-line script costs its bytes and 16 bytes a line, and appending a
// line copies only that line.
//
// An edited line gets new bytes at the end of the last block; the old bytes
// stay unused until the text is cleared. Line breaks are not stored.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::keylist {

class LineStore {
public:
    // A place in the text: a line and a UTF-16 offset into that line's text.
    struct Pos {
        qsizetype line = 0;
        qsizetype column = 0;
        friend bool operator==(const Pos&, const Pos&) = default;
        friend auto operator<=>(const Pos&, const Pos&) = default;
    };

    LineStore() = default;
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;

    // An empty text has no lines; one empty line is a text of one line.
    qsizetype lineCount() const { return static_cast<qsizetype>(spans_.size()); }
    std::string_view lineBytes(qsizetype i) const { return spans_[static_cast<std::size_t>(i)]; }
    QString line(qsizetype i) const;
    QStringList lines() const;
    // Lines in characters, tabs counted as reaching the view's next tab stop
    // at most: an upper bound over every line held so far (for scrolling).
    qsizetype widestLine() const { return widest_; }

    // Drops every line and gives their memory back.
    void clear();
    // Room for `lines` more spans, so a build of known size never regrows.
    void reserveLines(qsizetype lines);

    // Appends `text` as one line, as it is (no character has a special meaning).
    void appendLine(QStringView text);
    // Appends a line the way the export builds add one: a tab becomes four
    // blanks, a carriage return ends the line there, a line feed is dropped.
    void appendAddedLine(QStringView added);
    // Appends `ascii`, which holds only ASCII characters other than tab, CR
    // and LF, as one line (anything else goes through appendAddedLine).
    void appendAsciiLine(std::string_view ascii);
    // Replaces the whole text by `text`, split at '\n' (a '\r' before it and a
    // lone '\r' break the line too). An empty `text` gives no lines.
    void setText(QStringView text);

    // Replaces the text between `from` and `to` (in either order) by `text`,
    // which may hold line breaks; returns the place just after the new text.
    // An empty store takes the edit as if it held one empty line, and a text
    // left as one empty line by an edit becomes empty again.
    Pos replace(Pos from, Pos to, QStringView text);
    // The text between two places, lines joined by '\n'.
    QString text(Pos from, Pos to) const;
    Pos end() const;
    // `pos` moved into the text: an existing line and a column within it;
    // a place below the last line is the end of the text.
    Pos clamp(Pos pos) const;

    // Removes the characters of code U+0020 or less at every line's end;
    // returns how many lines changed.
    qsizetype trimLineEnds();

    // Appends the saved bytes of lines from `first` on (each line trimmed,
    // in Windows-1252 and followed by CR LF) until `out` holds at least
    // `atLeast` bytes or the lines run out; returns the next line to save.
    qsizetype appendSavedBytes(qsizetype first, std::size_t atLeast, std::string& out) const;

private:
    // Room for `size` bytes that stay where they are.
    char* allocate(std::size_t size);
    std::string_view store(std::string_view utf8);
    void noteWidth(std::string_view utf8);
    void setLineText(qsizetype i, QStringView text);

    struct FreeBlock {
        void operator()(char* block) const;
    };
    std::vector<std::unique_ptr<char[], FreeBlock>> blocks_;
    char* free_ = nullptr;       // next free byte of the last block
    std::size_t freeSize_ = 0;   // bytes left there
    std::vector<std::string_view> spans_;
    qsizetype widest_ = 0;
};

}  // namespace tolvane::keylist

#pragma once
// The text rules of the export window, as plain functions shared by the
// window and tolvane-cli: the key line of the plain-text export, how the text
// view stores an added line, and the bytes that "Save as..." writes.
//
// Every byte-level variant works on Windows-1252 bytes. The conversion maps
// U+0000..U+0020 to bytes 0x00..0x20 and nothing else below 0x21, so trimming
// and splitting the bytes gives the same result as doing it on the text.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <string>
#include <string_view>

#include "keylist/KeyGrid.h"

namespace tolvane::keylist {

// The view's tab width: a tab in an added line becomes this many blanks.
inline constexpr int kViewTabWidth = 4;

// Key line of data row `row`: the stripped cells of columns 1..ColCount()-1
// joined by "-". The column count is read on every pass.
QString keyLine(const KeyGrid& grid, int row);
void appendKeyLineAnsi(const KeyGrid& grid, int row, std::string& out);

// Appends `added` as the view stores it: each tab becomes four blanks, a
// carriage return ends the line there, a line feed is dropped. Every line
// that results is appended followed by '\n'.
void appendViewLines(QString& out, QStringView added);

// `line` without its trailing characters of code U+0020 or less.
std::string_view trimLineEnd(std::string_view line);

// Appends the saved bytes of one line added to the view (bytes already in
// Windows-1252): the view's tab and line-break rules, then the trim and CR LF
// of every resulting line.
void appendSavedLinesAnsi(std::string_view added, std::string& out);

}  // namespace tolvane::keylist

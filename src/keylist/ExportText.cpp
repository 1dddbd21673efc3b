/*
 * Forms key lines from a grid's stripped cells, both as QString and as Windows-1252 bytes, and
 * applies the view's tab and line-break rules to added text. appendSavedLinesAnsi uses trimLineEnd
 * through appendTrimmedLine, so each saved line loses its trailing blanks and control bytes before
 * its CR LF.
 */
#include "keylist/ExportText.h"

#include "platform/CodePage.h"

namespace tolvane::keylist {

QString keyLine(const KeyGrid& grid, int row) {
    QString line;
    for (int c = 1; c < grid.ColCount(); ++c) {
        line += grid.GetStrippedCell(c, row);
        // The dash goes only between columns: with ColCount() 4, columns 1, 2 and 3 give "a-b-c"
        // with no dash at the end.
        if (c + 1 != grid.ColCount()) line += QLatin1Char('-');
    }
    return line;
}

void appendKeyLineAnsi(const KeyGrid& grid, int row, std::string& out) {
    for (int c = 1; c < grid.ColCount(); ++c) {
        grid.AppendStrippedAnsi(c, row, out);
        if (c + 1 != grid.ColCount()) out += '-';
    }
}

void appendViewLines(QString& out, QStringView added) {
    // Most lines hold none of the three characters: copy them in one piece.
    qsizetype start = 0;
    for (qsizetype i = 0; i < added.size(); ++i) {
        const char16_t u = added[i].unicode();
        if (u != u'\t' && u != u'\r' && u != u'\n') continue;
        // The run of ordinary characters before the special one is copied first; a line feed adds
        // nothing after that, which is how it is dropped.
        out += added.mid(start, i - start);
        if (u == u'\t')
            out += QStringView(u"    ");
        else if (u == u'\r')
            out += QLatin1Char('\n');
        start = i + 1;
    }
    out += added.mid(start);
    // Every call ends with '\n', so text ending in a carriage return leaves an empty last line.
    out += QLatin1Char('\n');
}

std::string_view trimLineEnd(std::string_view line) {
    std::size_t n = line.size();
    while (n > 0 && static_cast<unsigned char>(line[n - 1]) <= 0x20) --n;
    return line.substr(0, n);
}

namespace {
void appendTrimmedLine(std::string_view line, std::string& out) {
    out += trimLineEnd(line);
    out += "\r\n";
}
}  // namespace

void appendSavedLinesAnsi(std::string_view added, std::string& out) {
    // Fast path: no tab, CR or LF, so the added line is exactly one line.
    bool plain = true;
    for (char ch : added)
        if (ch == '\t' || ch == '\r' || ch == '\n') {
            plain = false;
            break;
        }
    if (plain) {
        appendTrimmedLine(added, out);
        return;
    }
    std::string line;
    for (char ch : added) {
        if (ch == '\t')
            line += "    ";
        else if (ch == '\r') {
            appendTrimmedLine(line, out);
            line.clear();
        } else if (ch != '\n')
            line += ch;
    }
    // The text after the last carriage return is still saved as a line, even when empty, so "x\r"
    // saves two lines.
    appendTrimmedLine(line, out);
}

}  // namespace tolvane::keylist

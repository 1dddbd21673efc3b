#pragma once
// SQL syntax highlighting for the export view: keywords, string literals,
// numbers, identifiers in backticks or brackets, and comments. Every line is
// highlighted on its own (no construct carries over to the next line), so a
// line's colours depend only on its text. That lets the view colour only the
// lines it paints: a script of a million lines is never highlighted as a whole.
#include <QList>
#include <QStringView>
#include <QTextCharFormat>
#include <QTextLayout>

namespace tolvane::keylist {

class SqlHighlighter {
public:
    // Kinds of text the highlighter tells apart, in the order of formats_.
    enum class Token { Keyword, String, Number, Identifier, Comment };

    SqlHighlighter();

    const QTextCharFormat& format(Token token) const;

    // The coloured ranges of one line, left to right, for QTextLayout.
    QList<QTextLayout::FormatRange> formatLine(QStringView text) const;

private:
    QTextCharFormat formats_[5];
};

// True when `word` is one of the SQL keywords the highlighter colours (any case).
bool isSqlKeyword(QStringView word);

}  // namespace tolvane::keylist

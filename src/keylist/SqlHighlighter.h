#pragma once
// SQL syntax highlighting for the export view: keywords, string literals,
// numbers, identifiers in backticks or brackets, and comments. Every line is
// highlighted on its own (no construct carries over to the next line), so a
// line's colours depend only on its text. That lets the view colour only the
// lines it shows: a script of a million lines is never highlighted as a whole.
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace tolvane::keylist {

class SqlHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // Kinds of text the highlighter tells apart, in the order of kFormats.
    enum class Token { Keyword, String, Number, Identifier, Comment };

    explicit SqlHighlighter(QTextDocument* document);

    // Off: blocks are given no colours at all (the view's "no highlighting").
    void setActive(bool active) { active_ = active; }
    bool isActive() const { return active_; }

    const QTextCharFormat& format(Token token) const;

    // The stamp that highlightBlock leaves on a block; the view compares it
    // with (generation, text) to see whether the block needs highlighting.
    void setGeneration(int generation) { generation_ = generation; }
    int generation() const { return generation_; }
    bool isCurrent(const QTextBlock& block) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    QTextCharFormat formats_[5];
    bool active_ = true;
    int generation_ = 0;
};

// True when `word` is one of the SQL keywords the highlighter colours (any case).
bool isSqlKeyword(QStringView word);

}  // namespace tolvane::keylist

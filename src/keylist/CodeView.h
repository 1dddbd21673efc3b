#pragma once
// The export window's text view: an editable plain-text editor in a fixed
// font, without word wrap, with a line-number gutter and switchable SQL
// highlighting. It holds the export text as a list of lines.
//
// Highlighting is done for the lines on screen only (see SqlHighlighter.h):
// before the view shows a line whose colours are stale, it highlights it.
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

namespace tolvane::keylist {

class SqlHighlighter;
class LineNumberArea;

class CodeView : public QPlainTextEdit {
    Q_OBJECT
public:
    enum class Highlighting { None, Sql };

    explicit CodeView(QWidget* parent = nullptr);

    void setHighlighting(Highlighting mode);
    Highlighting highlighting() const { return mode_; }
    SqlHighlighter* highlighter() const { return highlighter_; }

    // The text as lines. An empty view has no lines; "" is one empty line
    // only when it was added as such.
    QStringList lines() const;
    void setLines(const QStringList& lines);
    int lineCount() const;
    void clearLines();

    // Appends lines at the end. `viewText` holds each line followed by '\n',
    // already in the form the view keeps (appendViewLines in ExportText.h).
    void appendViewText(const QString& viewText);

    // The gutter's width for the current line count.
    int gutterWidth() const;
    void paintGutter(QPaintEvent* event);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateGutterWidth();
    void onUpdateRequest(const QRect& rect, int dy);
    // Highlights the lines on screen (and a few around them) that are stale.
    void highlightVisibleLines();

    SqlHighlighter* highlighter_ = nullptr;
    LineNumberArea* gutter_ = nullptr;
    QTimer highlightTimer_;
    Highlighting mode_ = Highlighting::Sql;
    bool highlighting_ = false;      // inside highlightVisibleLines
    bool oneEmptyLine_ = false;      // the empty document holds one empty line
};

}  // namespace tolvane::keylist

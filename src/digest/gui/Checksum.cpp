#include "digest/gui/Checksum.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "digest/gui/ChecksumHeader.h"
#include "digest/sha2.h"
#include "platform/gui/WindowFrame.h"

TFChecksum* FChecksum = nullptr;

namespace {

// The window's font is 8-point Tahoma. Where that face is missing, the
// stand-in may be wider, and 64 digits would no longer fit into the memo's
// one line; then the memo alone takes a condensed or slightly smaller face.
QFont digestFont(const QFont& base, int width) {
    const QString sample = QStringLiteral("0123456789abcdef").repeated(4);
    QFont f = base;
    if (QFontMetrics(f).horizontalAdvance(sample) <= width) return f;
    f.setStretch(QFont::Condensed);
    for (qreal size = base.pointSizeF(); size >= 6.0; size -= 0.5) {
        f.setPointSizeF(size);
        if (QFontMetrics(f).horizontalAdvance(sample) <= width) return f;
    }
    return f;
}

constexpr int kClientWidth = 414;
constexpr int kClientHeight = 134;
constexpr int kMargin = 8;
}  // namespace

TFChecksum::TFChecksum(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("File checksum calculator"));
    setFixedSize(kClientWidth, kClientHeight);
    tolvane::platform::makeToolWindow(this);
    tolvane::platform::keepCentredOnScreen(this);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setSizeGripEnabled(false);

    new tolvane::digest::ChecksumHeader(this, LTitle, LSubtitle);

    AdvGlowButton4 = new QPushButton(QStringLiteral("Open..."), this);
    AdvGlowButton4->setObjectName(QStringLiteral("AdvGlowButton4"));
    AdvGlowButton4->setAutoDefault(false);
    AdvGlowButton4->setGeometry(kClientWidth - kMargin - 80, 58, 80, 25);

    // Fixed width and plain text: a long path is cut off at the right edge,
    // and a file name is never read as markup.
    LFileName = new QLabel(this);
    LFileName->setObjectName(QStringLiteral("LFileName"));
    LFileName->setTextFormat(Qt::PlainText);
    LFileName->setWordWrap(false);
    LFileName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LFileName->setGeometry(kMargin, 62, kClientWidth - 3 * kMargin - 80, 17);

    // One line high, editable, so the digest can be selected and copied.
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setTabChangesFocus(true);
    Memo1->document()->setDocumentMargin(2);
    const int memoWidth = kClientWidth - 2 * kMargin;
    Memo1->setFont(digestFont(font(), memoWidth - 2 * Memo1->frameWidth() - 2 * 2 - 4));
    const int lineHeight = Memo1->fontMetrics().height() + 2 * 2 + 2 * Memo1->frameWidth() + 2;
    Memo1->setGeometry(kMargin, 94, memoWidth, lineHeight);

    setTabOrder(Memo1, AdvGlowButton4);

    O1.mode = tolvane::platform::FileDialog::Mode::Open;
    O1.filter = QStringLiteral("All files (*.*)|*.*");
    O1.defaultExt = QStringLiteral("*.*");
    O1.hideReadOnly = true;

    connect(AdvGlowButton4, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TFChecksum::Button1Click() {
    if (!tolvane::platform::ui().runFileDialog(O1)) return;
    LFileName->setText(O1.fileName);
    // Hashing a large file blocks the event loop, so paint the path now.
    LFileName->repaint();
    const std::string digest = SHA256File(O1.fileName);
    Memo1->setPlainText(QString::fromLatin1(digest.data(), static_cast<qsizetype>(digest.size())));
}

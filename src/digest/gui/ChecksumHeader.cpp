/*
 * Builds the white header band at the top of the checksum window and hands its two text labels
 * back to the caller. The constructor sizes the band, icon, labels and the rule beneath it from
 * the parent's width, so the parent must already have its final width. The icon is painted once
 * into a pixmap, and the band and labels take their colours from a palette rather than a style
 * sheet.
 */
#include "digest/gui/ChecksumHeader.h"

#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace tolvane::digest {
namespace {

constexpr int kBandHeight = 48;

// A sheet of paper with a check mark: the file whose checksum is taken.
QPixmap checksumIcon() {
    // A new pixmap's pixels are undefined, so it is cleared to transparent before anything is
    // drawn on it.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1.2));
    p.setBrush(QColor(250, 250, 250));
    // Five corners with the top right one cut off; the two lines after the polygon draw the folded
    // corner between (20,2) and (26,8).
    const QPointF sheet[] = {{6, 2}, {20, 2}, {26, 8}, {26, 30}, {6, 30}};
    p.drawPolygon(sheet, 5);
    p.drawLine(QPointF(20, 2), QPointF(20, 8));
    p.drawLine(QPointF(20, 8), QPointF(26, 8));
    p.setPen(QPen(QColor(150, 150, 150), 1));
    // Three text lines on the sheet, at y = 12, 15 and 18.
    for (int y = 12; y <= 18; y += 3) p.drawLine(QPointF(10, y), QPointF(22, y));
    p.setPen(QPen(QColor(30, 140, 50), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF tick[] = {{11, 23}, {15, 27}, {24, 18}};
    p.drawPolyline(tick, 3);
    return pm;
}

}  // namespace

// The title and subtitle references receive the new labels, so the caller's pointers are set once
// the constructor returns.
ChecksumHeader::ChecksumHeader(QWidget* parent, QLabel*& title, QLabel*& subtitle) : QWidget(parent) {
    setObjectName(QStringLiteral("HeaderBand"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setGeometry(0, 0, parent->width(), kBandHeight);

    auto* icon = new QLabel(this);
    icon->setPixmap(checksumIcon());
    // The icon is right-aligned: at a width of 414 it spans x = 370 to 402, leaving 12 pixels to
    // the edge.
    icon->setGeometry(parent->width() - 44, 8, 32, 32);

    title = new QLabel(QStringLiteral("File checksum calculator"), this);
    QFont bold(QStringLiteral("Segoe UI"), 9);
    bold.setBold(true);
    title->setFont(bold);
    title->setGeometry(12, 6, parent->width() - 64, 18);

    subtitle = new QLabel(QStringLiteral("Calculate file checksum of your registration file (SHA-256)"), this);
    subtitle->setGeometry(24, 25, parent->width() - 76, 16);

    // The line under the band.
    auto* rule = new QWidget(parent);
    // The rule is the parent's child, not the band's: at y = 48 it would lie outside the 48-pixel
    // band and never show.
    rule->setAutoFillBackground(true);
    QPalette rulePal = rule->palette();
    rulePal.setColor(QPalette::Window, QColor(200, 200, 200));
    rule->setPalette(rulePal);
    rule->setGeometry(0, kBandHeight, parent->width(), 1);
}

}  // namespace tolvane::digest

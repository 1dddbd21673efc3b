/*
 * Draws each icon with QPainter on a 32-unit grid and stores it at several pixel sizes in one
 * QIcon. icon and productIcon hand render a drawing lambda. For each size, render makes a
 * transparent image and scales the painter by size/32, so every shape routine can use fixed
 * 32-unit coordinates. draw builds an IconKind from small helpers, each setting its own pen and
 * brush, and a later helper paints over an earlier one.
 */
#include "app/gui/Icons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <initializer_list>

namespace tolvane::app {
namespace {

const QColor kInk(0x33, 0x3d, 0x4d);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kAccent(0x1e, 0x6f, 0xd9);
const QColor kGold(0xd9, 0xa4, 0x1e);

QPen inkPen(qreal width = 2.0) { return QPen(kInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }
QPen accentPen(qreal width = 3.0) { return QPen(kAccent, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// The page is 19 by 26 units and its top-right corner is cut 6 units for the fold, whose two
// crease lines follow. Three text lines start at y+12, 4 units apart.
void document(QPainter& p, qreal x = 6, qreal y = 3) {
    QPainterPath page;
    page.moveTo(x, y);
    page.lineTo(x + 13, y);
    page.lineTo(x + 19, y + 6);
    page.lineTo(x + 19, y + 26);
    page.lineTo(x, y + 26);
    page.closeSubpath();
    p.setPen(inkPen());
    p.setBrush(kPaper);
    p.drawPath(page);
    p.drawLine(QPointF(x + 13, y), QPointF(x + 13, y + 6));
    p.drawLine(QPointF(x + 13, y + 6), QPointF(x + 19, y + 6));
    p.setPen(inkPen(1.5));
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(x + 4, y + 12 + i * 4), QPointF(x + 12, y + 12 + i * 4));
}

// The body runs down the left side, along the lower half of the bottom ellipse (arcTo from 180
// degrees, sweeping 180) and up the right side. The top ellipse drawn after it closes the open
// top. drawArc counts sixteenths of a degree, hence 180 * 16.
void database(QPainter& p) {
    p.setPen(inkPen());
    p.setBrush(kPaper);
    QPainterPath body;
    body.moveTo(5, 8);
    body.lineTo(5, 25);
    body.arcTo(QRectF(5, 21, 18, 8), 180, 180);
    body.lineTo(23, 8);
    p.drawPath(body);
    p.drawEllipse(QRectF(5, 4, 18, 8));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(5, 12, 18, 8), 180 * 16, 180 * 16);
}

// u is the unit direction and n its normal, so each barb ends 5 units back from the tip and 4 to
// one side. from must differ from to, since the direction is divided by their distance.
void arrow(QPainter& p, QPointF from, QPointF to) {
    p.setPen(accentPen());
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    const QPointF u = d / len, n(-u.y(), u.x());
    p.drawLine(to, to - u * 5 + n * 4);
    p.drawLine(to, to - u * 5 - n * 4);
}

// save and restore keep the translate and rotate out of later shapes. The pencil is drawn upright
// about the origin, then turned 45 degrees about (22, 20), so its tip points down-left.
void pencil(QPainter& p) {
    p.save();
    p.translate(22, 20);
    p.rotate(45);
    p.setPen(inkPen(1.5));
    p.setBrush(kAccent);
    p.drawRect(QRectF(-3, -12, 6, 16));
    QPainterPath tip;
    tip.moveTo(-3, 4);
    tip.lineTo(3, 4);
    tip.lineTo(0, 9);
    tip.closeSubpath();
    p.setBrush(kPaper);
    p.drawPath(tip);
    p.restore();
}

void circle(QPainter& p) {
    p.setPen(QPen(kAccent, 2.5));
    p.setBrush(kPaper);
    p.drawEllipse(QRectF(3, 3, 26, 26));
}

// The pixel size is in grid units and scales with the painter. At size 16 it is 9.5 pixels.
void glyph(QPainter& p, const QString& text) {
    QFont f = p.font();
    f.setPixelSize(19);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kInk);
    p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, text);
}

// simplified merges the overlapping ring, shaft and teeth, so one outline goes around the whole
// key. The hole is painted over afterwards.
void key(QPainter& p) {
    p.setPen(QPen(kInk, 2.0));
    p.setBrush(kGold);
    QPainterPath shape;
    shape.addEllipse(QRectF(2, 9, 14, 14));
    shape.addRect(QRectF(14, 14, 16, 4));
    shape.addRect(QRectF(24, 18, 3, 5));
    shape.addRect(QRectF(19, 18, 3, 4));
    p.drawPath(shape.simplified());
    p.setBrush(kPaper);
    p.drawEllipse(QRectF(6, 13, 5, 6));
}

void draw(QPainter& p, IconKind kind) {
    switch (kind) {
        // The page moves to x 3 so that the arrow can leave it to the right. For ImportText it
        // moves to x 10 so that the arrow ends on it.
        case IconKind::ExportText: document(p, 3); arrow(p, {16, 19}, {30, 19}); break;
        case IconKind::ImportText: document(p, 10); arrow(p, {2, 19}, {17, 19}); break;
        case IconKind::Exit:
            p.setPen(inkPen());
            p.setBrush(kPaper);
            p.drawRect(QRectF(4, 3, 14, 26));
            p.drawPoint(QPointF(15, 17));
            arrow(p, {14, 16}, {30, 16});
            break;
        case IconKind::NewFile:
            document(p);
            p.setPen(accentPen(3.5));
            p.drawLine(QPointF(24, 18), QPointF(24, 30));
            p.drawLine(QPointF(18, 24), QPointF(30, 24));
            break;
        case IconKind::AppendFile: document(p); arrow(p, {25, 12}, {25, 29}); break;
        case IconKind::EditFile: document(p, 3); pencil(p); break;
        case IconKind::Checksum: circle(p); glyph(p, QStringLiteral("#")); break;
        case IconKind::SqlScript: database(p); arrow(p, {17, 23}, {31, 23}); break;
        case IconKind::SqlEdit: database(p); pencil(p); break;
        case IconKind::Help: circle(p); glyph(p, QStringLiteral("?")); break;
        case IconKind::Video:
            p.setPen(inkPen());
            p.setBrush(kPaper);
            p.drawRoundedRect(QRectF(3, 6, 26, 20), 3, 3);
            {
                QPainterPath play;
                play.moveTo(13, 11);
                play.lineTo(21, 16);
                play.lineTo(13, 21);
                play.closeSubpath();
                p.setPen(Qt::NoPen);
                p.setBrush(kAccent);
                p.drawPath(play);
            }
            break;
        case IconKind::About: circle(p); glyph(p, QStringLiteral("i")); break;
        case IconKind::Download:
            p.setPen(inkPen());
            p.drawPolyline(QPolygonF({QPointF(4, 20), QPointF(4, 28), QPointF(28, 28), QPointF(28, 20)}));
            arrow(p, {16, 3}, {16, 23});
            break;
    }
}

template <typename Paint>
QIcon render(Paint paint, std::initializer_list<int> sizes = {16, 24, 32, 48}) {
    QIcon result;
    for (const int size : sizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage's pixels are undefined, so the fill is needed for a transparent background.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        paint(p);
        // Painting must end before the image is copied into the pixmap.
        p.end();
        result.addPixmap(QPixmap::fromImage(image));
    }
    return result;
}

}  // namespace

QIcon icon(IconKind kind) {
    return render([kind](QPainter& p) { draw(p, kind); });
}

QIcon productIcon() {
    return render([](QPainter& p) { key(p); }, {16, 24, 32, 48, 64, 96, 128, 256});
}

}  // namespace tolvane::app

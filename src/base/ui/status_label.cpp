/*
 * Paints the label text as an outlined path: a dark 3-pixel stroke with a white fill drawn over
 * it.
 */
#include "base/ui/status_label.h"

#include <QPainter>
#include <QPainterPath>

StatusLabel::StatusLabel(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QString::fromLatin1(kObjectName));
}

void StatusLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    // Centres the text vertically: with height 20, ascent 12 and descent 3, the baseline is (20 +
    // 12 - 3) / 2 = 14.
    const int baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
    QPainterPath path;
    path.addText(2, baseline, font(), text());
    painter.setPen(QPen(QColor(20, 20, 20, 200), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.fillPath(path, QColor(255, 255, 255, 254));
}

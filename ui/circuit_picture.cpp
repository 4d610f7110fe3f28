#include "ui/circuit_picture.h"

#include <QPainter>
#include <QPainterPath>

namespace quarvo {

namespace {

constexpr int Width = 256;
constexpr int Height = 102;
constexpr int Middle = 51;   // terminals
constexpr int UpperY = 30;   // Lm, Cm, Rm
constexpr int LowerY = 76;   // C0
constexpr int LeftJoin = 30; // where the branches meet
constexpr int RightJoin = 226;

void Terminal(QPainter& p, int x) {
    p.drawEllipse(QPointF(x, Middle), 4, 4);
}

void Dot(QPainter& p, int x) {
    p.save();
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(x, Middle), 2.5, 2.5);
    p.restore();
}

// Plates across the line at x, 6 pixels apart.
void Capacitor(QPainter& p, int x, int y) {
    p.drawLine(x, y - 9, x, y + 9);
    p.drawLine(x + 6, y - 9, x + 6, y + 9);
}

// Four turns from x to x + 48.
void Inductor(QPainter& p, int x, int y) {
    QPainterPath coil(QPointF(x, y));
    for (int turn = 0; turn < 4; ++turn)
        coil.arcTo(QRectF(x + 12 * turn, y - 6, 12, 12), 180, -180);
    p.drawPath(coil);
}

void Label(QPainter& p, int centreX, int top, const QString& text) {
    p.drawText(QRect(centreX - 20, top, 40, 14), Qt::AlignCenter, text);
}

} // namespace

QPixmap DrawCircuitPicture(const QFont& font, qreal devicePixelRatio) {
    QPixmap picture(QSize(Width, Height) * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(QColor(240, 240, 240));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setFont(font);

    Label(p, 76, UpperY - 26, QStringLiteral("Lm"));
    Label(p, 125, UpperY - 26, QStringLiteral("Cm"));
    Label(p, 172, UpperY - 26, QStringLiteral("Rm"));
    Label(p, 128, LowerY + 11, QStringLiteral("C0"));

    // The coordinates name whole pixels: a line through their centres covers exactly one pixel
    // at 1x, and two at 2x, instead of spreading grey over two half-covered pixels.
    p.translate(0.5, 0.5);
    Terminal(p, 8);
    Terminal(p, Width - 8);
    p.drawLine(12, Middle, LeftJoin, Middle);
    p.drawLine(RightJoin, Middle, Width - 12, Middle);
    p.drawLine(LeftJoin, UpperY, LeftJoin, LowerY);
    p.drawLine(RightJoin, UpperY, RightJoin, LowerY);
    Dot(p, LeftJoin);
    Dot(p, RightJoin);

    // Upper branch: Lm, Cm, Rm in series.
    p.drawLine(LeftJoin, UpperY, 52, UpperY);
    Inductor(p, 52, UpperY);
    p.drawLine(100, UpperY, 122, UpperY);
    Capacitor(p, 122, UpperY);
    p.drawLine(128, UpperY, 152, UpperY);
    p.drawRect(152, UpperY - 5, 40, 10);
    p.drawLine(192, UpperY, RightJoin, UpperY);

    // Lower branch: C0, labelled below.
    p.drawLine(LeftJoin, LowerY, 125, LowerY);
    Capacitor(p, 125, LowerY);
    p.drawLine(131, LowerY, RightJoin, LowerY);
    return picture;
}

TCircuitImage::TCircuitImage(QWidget* parent)
    : QWidget(parent), m_picture(DrawCircuitPicture(parent->font(), parent->devicePixelRatioF())) {}

void TCircuitImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

} // namespace quarvo

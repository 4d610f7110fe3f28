#include "ui/widgets/numlab.h"

#include "log/samplelog.h"
#include "ui/widgets/textfit.h"

#include <QPainter>
#include <qdrawutil.h>

namespace quarvo {

namespace {

constexpr int UnitGap = 4;
constexpr int CaptionGap = 3;
// The value must leave this much of the box free, or the overflow text is shown.
constexpr int ValueMargin = 6;

} // namespace

TNumLab::TNumLab(QWidget* parent, const TSettings& settings)
    : QWidget(parent), m_settings(settings) {}

void TNumLab::SetLabValue(double value) {
    m_value = value;
    update();
}

void TNumLab::SetRightText(const QString& text) {
    m_settings.Unit = text;
    update();
}

QString TNumLab::DisplayText() const {
    const QString text = QString::fromStdString(FormatFixed(m_value, m_settings.Precision, '.'));
    if (fontMetrics().horizontalAdvance(text) > m_settings.LabelWidth - ValueMargin)
        return OverflowText;
    return text;
}

void TNumLab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(Qt::black);
    if (!m_settings.Caption.isEmpty()) {
        const QRect captionRect = m_settings.CaptionAlignment & Qt::AlignLeft
                                      ? QRect(0, 0, m_settings.CaptionWidth, height())
                                      : QRect(0, 0, m_settings.CaptionWidth - CaptionGap, height());
        p.save();
        p.setFont(FontFittingWidth(font(), m_settings.Caption, captionRect.width()));
        p.drawText(captionRect, m_settings.CaptionAlignment | Qt::AlignVCenter, m_settings.Caption);
        p.restore();
    }

    const QRect box(m_settings.CaptionWidth, 0, m_settings.LabelWidth, height());
    qDrawShadePanel(&p, box, palette(), true, 1);
    p.drawText(box, Qt::AlignCenter, DisplayText());

    if (!m_settings.Unit.isEmpty()) {
        const QRect unitRect(box.right() + 1 + UnitGap, 0, width() - box.right() - UnitGap,
                             height());
        p.drawText(unitRect, Qt::AlignLeft | Qt::AlignVCenter, m_settings.Unit);
    }
}

} // namespace quarvo

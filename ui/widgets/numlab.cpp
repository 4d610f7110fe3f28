/*
 * Paints a read-only numeric label itself: the caption on the left, the value in a sunken
 * one-pixel panel, then the unit. It describes itself to assistive technology through its own
 * accessible interface. Setting the value or the unit both repaints the label and raises an
 * accessibility change, so screen readers hear the new text.
 */
#include "ui/widgets/numlab.h"

#include "log/samplelog.h"
#include "ui/widgets/textfit.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <qdrawutil.h>

namespace quarvo {

namespace {

constexpr int UnitGap = 4;
constexpr int CaptionGap = 3;
// The value must leave this much of the box free, or the overflow text is shown.
constexpr int ValueMargin = 6;

// A label to assistive technology: named by its caption, with the shown value and unit as
// value and description.
class TNumLabAccessible : public QAccessibleWidget {
public:
    explicit TNumLabAccessible(TNumLab* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    // The name falls back to the caption when no accessible name has been set; the value and the
    // description both give the shown text with its unit.
    QString text(QAccessible::Text t) const override {
        const auto* label = static_cast<const TNumLab*>(widget());
        switch (t) {
        case QAccessible::Name:
            return label->accessibleName().isEmpty() ? label->Caption() : label->accessibleName();
        case QAccessible::Value:
        case QAccessible::Description:
            return label->SpokenValue();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

// Matched by exact class name, so a subclass that declares its own Q_OBJECT gets the default
// interface; returning null lets other factories answer.
QAccessibleInterface* NumLabAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(TNumLab::staticMetaObject.className()) && object->isWidgetType())
        return new TNumLabAccessible(static_cast<TNumLab*>(object));
    return nullptr;
}

} // namespace

TNumLab::TNumLab(QWidget* parent, const TSettings& settings)
    : QWidget(parent), m_settings(settings) {
    // Opaque, so that whatever lies behind (the diagnostic panel's caption) does not show through.
    setAutoFillBackground(true);
    // The static initialiser runs once per process, so the factory is installed by the first label
    // only, however many labels are built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(NumLabAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

void TNumLab::SetLabValue(double value) {
    m_value = value;
    ValueShownChanged();
}

void TNumLab::SetRightText(const QString& text) {
    m_settings.Unit = text;
    ValueShownChanged();
}

void TNumLab::ValueShownChanged() {
    update();
    // DescriptionChanged is sent because the description carries the displayed value and its unit.
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

QString TNumLab::SpokenValue() const {
    return m_settings.Unit.isEmpty() ? DisplayText() : DisplayText() + u' ' + m_settings.Unit;
}

QRect TNumLab::CaptionRect() const {
    // A right-aligned caption stops 3 pixels short of the value box, so the default CaptionWidth
    // of 23 leaves it 20 pixels; a left-aligned caption gets the full width.
    const int width = m_settings.CaptionAlignment & Qt::AlignLeft
                          ? m_settings.CaptionWidth
                          : m_settings.CaptionWidth - CaptionGap;
    return {0, 0, width, height()};
}

QRect TNumLab::ValueRect() const {
    return {m_settings.CaptionWidth, 0, m_settings.LabelWidth, height()};
}

QRect TNumLab::UnitRect() const {
    const int left = ValueRect().right() + 1 + UnitGap;
    return {left, 0, width() - left, height()};
}

QString TNumLab::DisplayText() const {
    const QString text = QString::fromStdString(FormatFixed(m_value, m_settings.Precision, "."));
    // With the default LabelWidth of 100, the text must fit in 94 pixels, measured in the widget's
    // font, which is also the font the value is drawn in.
    if (fontMetrics().horizontalAdvance(text) > m_settings.LabelWidth - ValueMargin)
        return OverflowText;
    return text;
}

void TNumLab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(Qt::black);
    if (!m_settings.Caption.isEmpty()) {
        const QRect captionRect = CaptionRect();
        p.save();
        p.setFont(FontFittingWidth(font(), m_settings.Caption, captionRect.width()));
        p.drawText(captionRect, m_settings.CaptionAlignment | Qt::AlignVCenter, m_settings.Caption);
        p.restore();
    }

    const QRect box = ValueRect();
    qDrawShadePanel(&p, box, palette(), true, 1);
    p.drawText(box, Qt::AlignCenter, DisplayText());

    if (!m_settings.Unit.isEmpty())
        p.drawText(UnitRect(), Qt::AlignLeft | Qt::AlignVCenter, m_settings.Unit);
}

} // namespace quarvo

/*
 * Builds a numeric input from a frameless line edit set inside a sunken panel that the widget
 * paints itself, with the caption drawn to its left and the unit to its right. A validator refuses
 * any keystroke that would leave text outside the decimal or whole-number form. Every text change
 * reads the value again and switches to warning colours when the value lies outside RangeLow to
 * RangeHigh.
 */
#include "ui/widgets/numio2.h"

#include "log/samplelog.h"
#include "ui/widgets/numtext.h"
#include "ui/widgets/textfit.h"

#include <QKeyEvent>
#include <QPainter>
#include <QValidator>
#include <qdrawutil.h>

namespace quarvo {

namespace {

// Refusing an edit makes the line edit undo it and put the caret back where it was.
class TTextRule : public QValidator {
public:
    TTextRule(TNumIO2::TInputFormat format, QObject* parent)
        : QValidator(parent), m_format(format) {}

    // Partial texts such as "", "-" or "1," pass, so typing can reach any number; only Acceptable
    // or Invalid is ever returned, never Intermediate.
    State validate(QString& input, int&) const override {
        const QByteArray utf8 = input.toUtf8();
        const std::string_view text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        const bool valid =
            m_format == TNumIO2::itFloat ? IsValidDecimalText(text) : IsValidWholeNumberText(text);
        return valid ? Acceptable : Invalid;
    }

private:
    TNumIO2::TInputFormat m_format;
};

// Enter does nothing here, and must not reach a window that would act on it.
class TBoxEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // Return and Enter are accepted here, so the key event does not pass on to the parent widgets.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

const QColor WarningText(255, 0, 0);
const QColor WarningBox(240, 255, 136);
constexpr int BoxHeight = 21;
constexpr int FrameWidth = 2;
constexpr int UnitGap = 4;

} // namespace

TNumIO2::TNumIO2(QWidget* parent, const TSettings& settings)
    : QWidget(parent), m_settings(settings), m_box(new TBoxEdit(this)) {
    // The outer widget never takes the focus, and the box takes it only from a click, so Tab skips
    // the box.
    setFocusPolicy(Qt::NoFocus);
    m_box->setFrame(false);
    m_box->setAlignment(Qt::AlignCenter);
    m_box->setFocusPolicy(Qt::ClickFocus);
    m_box->setValidator(new TTextRule(settings.InputFormat, m_box));
    // Assistive technology reads the text box, so it carries what the caption and unit say.
    m_box->setAccessibleName(settings.Caption);
    m_box->setAccessibleDescription(settings.Unit);
    connect(m_box, &QLineEdit::textChanged, this, &TNumIO2::UpdateColours);
    // Called once directly because the empty starting text reads as 0, which may already lie
    // outside the range, and no textChanged has fired yet.
    UpdateColours();
}

QString TNumIO2::Text() const {
    return m_box->text();
}

double TNumIO2::GetNioValue() const {
    const std::string text = m_box->text().toStdString();
    if (m_settings.InputFormat == itInt)
        return SampleNumberValue(text);
    return DecimalTextValue(text);
}

void TNumIO2::SetNioText(const QString& text) {
    m_box->setText(text);
    // With the caret at position 0, the start of a text wider than the box is the part that shows.
    m_box->deselect();
    m_box->setCursorPosition(0);
}

QRect TNumIO2::FrameRect() const {
    // The frame is at most 21 pixels high and centred vertically: a 25-pixel-high widget gives h
    // 21 and a top of 2.
    const int h = std::min(BoxHeight, height());
    return {m_settings.CaptionWidth, (height() - h) / 2, m_settings.BoxWidth, h};
}

QRect TNumIO2::CaptionRect() const {
    return {0, 0, m_settings.CaptionWidth - UnitGap, height()};
}

QRect TNumIO2::UnitRect() const {
    // With CaptionWidth 80 and BoxWidth 60, the frame spans x 80 to 139, so the unit starts at
    // 144.
    const int left = FrameRect().right() + 1 + UnitGap;
    return {left, 0, width() - left, height()};
}

void TNumIO2::resizeEvent(QResizeEvent*) {
    // The edit sits 2 pixels inside the frame on each side, which leaves room for the painted
    // bevel.
    m_box->setGeometry(FrameRect().adjusted(FrameWidth, FrameWidth, -FrameWidth, -FrameWidth));
}

void TNumIO2::UpdateColours() {
    const double value = GetNioValue();
    m_outOfRange = value < m_settings.RangeLow || value > m_settings.RangeHigh;
    QPalette pal = palette();
    pal.setColor(QPalette::Text, m_outOfRange ? WarningText : QColor(Qt::black));
    pal.setColor(QPalette::Base, m_outOfRange ? WarningBox : QColor(Qt::white));
    m_box->setPalette(pal);
    update();
}

void TNumIO2::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect frame = FrameRect();
    const QRect captionRect = CaptionRect();
    p.save();
    p.setFont(FontFittingWidth(font(), m_settings.Caption, captionRect.width()));
    p.drawText(captionRect, Qt::AlignRight | Qt::AlignVCenter, m_settings.Caption);
    p.restore();

    // Filling the panel with the box's own Base colour makes the 2-pixel margin around the edit
    // match the warning colour.
    const QBrush fill = m_box->palette().brush(QPalette::Base);
    qDrawWinPanel(&p, frame, palette(), true, &fill);

    if (!m_settings.Unit.isEmpty())
        p.drawText(UnitRect(), Qt::AlignLeft | Qt::AlignVCenter, m_settings.Unit);
}

} // namespace quarvo

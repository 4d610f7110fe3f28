// Numeric display label: a caption, a framed value and a unit, left to right.
#pragma once

#include <QWidget>

namespace quarvo {

class TNumLab : public QWidget {
    Q_OBJECT
public:
    struct TSettings {
        QString Caption;
        QString Unit;
        int CaptionWidth = 23;
        Qt::Alignment CaptionAlignment = Qt::AlignRight;
        int LabelWidth = 100; // the value box
        int Precision = 0;    // decimals
    };

    TNumLab(QWidget* parent, const TSettings& settings);

    void SetLabValue(double value);
    double Value() const { return m_value; }
    void SetRightText(const QString& text);
    QString RightText() const { return m_settings.Unit; }
    QString Caption() const { return m_settings.Caption; }

    // Where the caption, the framed value and the unit are drawn, in the label's own pixels.
    QRect CaptionRect() const;
    QRect ValueRect() const;
    QRect UnitRect() const;

    // What the value box shows: the value with "." and Precision decimals, or the overflow text
    // when that is wider than the box less 6 pixels.
    QString DisplayText() const;
    // What a screen reader says for the value: the shown text and the unit.
    QString SpokenValue() const;

    static inline const QString OverflowText = QStringLiteral("*********");

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ValueShownChanged();

    TSettings m_settings;
    double m_value = 0;
};

} // namespace quarvo

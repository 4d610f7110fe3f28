// Numeric input box: a caption, a framed white text box and a unit, left to right.
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <limits>

namespace quarvo {

class TNumIO2 : public QWidget {
    Q_OBJECT
public:
    enum TInputFormat { itFloat, itInt };

    struct TSettings {
        TInputFormat InputFormat = itFloat;
        QString Caption;
        QString Unit;
        int CaptionWidth = 0; // the caption is right-aligned within it
        int BoxWidth = 0;
        double RangeLow = -std::numeric_limits<double>::infinity();
        double RangeHigh = std::numeric_limits<double>::infinity();
    };

    TNumIO2(QWidget* parent, const TSettings& settings);

    QString Text() const;
    // A decimal text read by the decimal reading rule; a whole-number text as a sample number.
    double GetNioValue() const;
    // Replaces the text; the caret goes to its start and nothing stays selected.
    void SetNioText(const QString& text);

    // True while the value lies outside the range and the box shows the warning colours.
    bool IsOutOfRange() const { return m_outOfRange; }
    QLineEdit* Box() const { return m_box; }

    // Where the caption and the unit are drawn, in the box's own pixels.
    QRect CaptionRect() const;
    QRect UnitRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateColours();
    QRect FrameRect() const;

    TSettings m_settings;
    QLineEdit* m_box;
    bool m_outOfRange = false;
};

} // namespace quarvo

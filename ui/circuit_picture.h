// The crystal's equivalent circuit, Lm, Cm, Rm in series shunted by C0, drawn for the main window.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace quarvo {

// The 256 x 102 picture: black lines on red 240, green 240, blue 240, drawn at the screen's
// density so it stays sharp when the window is scaled.
QPixmap DrawCircuitPicture(const QFont& font, qreal devicePixelRatio = 1);

// Shows the picture at its natural size in its top-left corner.
class TCircuitImage : public QWidget {
public:
    explicit TCircuitImage(QWidget* parent);
    QSize sizeHint() const override { return m_picture.deviceIndependentSize().toSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
};

} // namespace quarvo

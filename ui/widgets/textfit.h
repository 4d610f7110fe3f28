// Captions keep their full text when the window font is wider than the one they were laid out for.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace quarvo {

// The font, made smaller until the text fits the width.
inline QFont FontFittingWidth(QFont font, const QString& text, int width) {
    int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    while (pixels > 6 && QFontMetrics(font).horizontalAdvance(text) > width)
        font.setPixelSize(--pixels);
    return font;
}

} // namespace quarvo

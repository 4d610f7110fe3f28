// The equivalent-circuit picture: black lines one pixel wide, sharp at 1x and 2x density.
#include "ui/circuit_picture.h"
#include "ui/startup.h"

#include <QImage>
#include <QtTest>

using namespace quarvo;

namespace {

const QRgb kBackground = qRgb(240, 240, 240);

} // namespace

class CircuitPictureTest : public QObject {
    Q_OBJECT

private slots:
    // A point on a straight line of the picture, in its 256 x 102 coordinates, and the direction
    // across the line.
    void linesAreBlackAndSharp_data() {
        QTest::addColumn<QPoint>("onLine");
        QTest::addColumn<QPoint>("across");
        QTest::addColumn<qreal>("ratio");
        const std::pair<const char*, std::pair<QPoint, QPoint>> lines[] = {
            {"left lead", {{20, 51}, {0, 1}}},    {"right lead", {{238, 51}, {0, 1}}},
            {"left join", {{30, 40}, {1, 0}}},    {"right join", {{226, 65}, {1, 0}}},
            {"upper branch", {{40, 30}, {0, 1}}}, {"lower branch", {{80, 76}, {0, 1}}},
            {"Cm plate", {{122, 35}, {1, 0}}},    {"C0 plate", {{131, 70}, {1, 0}}},
            {"Rm top", {{172, 25}, {0, 1}}},      {"Rm side", {{152, 27}, {1, 0}}},
        };
        for (qreal ratio : {1.0, 2.0})
            for (const auto& [name, line] : lines)
                QTest::addRow("%s at %gx", name, ratio) << line.first << line.second << ratio;
    }
    void linesAreBlackAndSharp() {
        QFETCH(QPoint, onLine);
        QFETCH(QPoint, across);
        QFETCH(qreal, ratio);
        const QImage picture = DrawCircuitPicture(WindowFont(), ratio).toImage();
        QCOMPARE(picture.size(), QSize(256, 102) * ratio);

        // Every device pixel of the line's logical pixel is black; the pixels next to it on
        // either side are untouched background.
        const int scale = static_cast<int>(ratio);
        const auto device = [&](QPoint logical, int dx, int dy) {
            return picture.pixel(logical.x() * scale + dx, logical.y() * scale + dy);
        };
        for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx)
                QCOMPARE(QColor(device(onLine, dx, dy)), QColor(Qt::black));
        for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx) {
                QCOMPARE(QColor(device(onLine - across, dx, dy)), QColor(kBackground));
                QCOMPARE(QColor(device(onLine + across, dx, dy)), QColor(kBackground));
            }
    }
};

QTEST_MAIN(CircuitPictureTest)
#include "circuit_picture_test.moc"

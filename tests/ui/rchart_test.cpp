// The chart on its own: item list, nearest-item search, mouse report and what gets painted.
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include "ui/widgets/rchart.h"

using namespace quarvo;

namespace {

// A 300 x 260 chart: plotting area from pixel 50 to 280 across and 20 to 220 down, so one
// scale unit is 2.3 pixels across (0..100) and 2 pixels down (0..100).
constexpr int kWidth = 300;
constexpr int kHeight = 260;

// A pixel counts as drawn data only when it is strongly red with little green or blue, so white or
// grey pixels never match.
bool IsRed(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

} // namespace

// init builds a fresh 300 x 260 chart before each test slot, and cleanup deletes it, so no items
// carry over between slots. Both scales run 0..100 with ticks every 50, and the data colour is red
// so that IsRed finds drawn items.
class RChartTest : public QObject {
    Q_OBJECT
private:
    // Owned by the test: created in init and deleted in cleanup.
    TRChart* m_chart = nullptr;

    // Pixel (px, py) of the chart in scale units.
    static double X(double px) { return (px - 50) / 2.3; }
    // The y axis points up, so pixel 20 is 100 and 220 is 0; for example, Y(60) = 100 - 40 / 2 =
    // 80.
    static double Y(double py) { return 100 - (py - 20) / 2; }

private slots:
    void init() {
        m_chart = new TRChart;
        m_chart->resize(kWidth, kHeight);
        TrcScale scale;
        scale.Min = 0;
        scale.Max = 100;
        scale.TickStep = 50;
        m_chart->SetXScale(scale);
        m_chart->SetYScale(scale);
        m_chart->SetDataColor(Qt::red);
    }
    void cleanup() { delete m_chart; }

    // Items are kept in the order added: index 0 is the move, 1 and 2 are lines, and 3 is the
    // mark. Each item keeps the colour current when it was added, so the switch to blue affects
    // only item 2. A line records its start as the end of the item before it, so item 2 starts at
    // (30, 40).
    void itemsKeepOrderKindAndPen() {
        m_chart->MoveTo(10, 20);
        m_chart->DrawTo(30, 40);
        m_chart->SetDataColor(Qt::blue);
        m_chart->DrawTo(50, 60);
        m_chart->MarkAt(70, 80, TRChart::kMarkBoldCross);
        QCOMPARE(m_chart->NumItems(), 4);

        const TrcChartItem line = m_chart->GetItemParams(2);
        QCOMPARE(line.Kind, tkLineTo);
        QCOMPARE(line.StartX, 30.0);
        QCOMPARE(line.StartY, 40.0);
        QCOMPARE(line.x, 50.0);
        QCOMPARE(line.y, 60.0);
        QCOMPARE(QColor(line.Color), QColor(Qt::blue));
        QCOMPARE(QColor(m_chart->GetItemParams(1).Color), QColor(Qt::red));
        QCOMPARE(m_chart->GetItemParams(0).Kind, tkMoveTo);
        QCOMPARE(m_chart->GetItemParams(3).Kind, tkMarkAt);
        QCOMPARE(m_chart->GetItemParams(3).MarkType, TRChart::kMarkBoldCross);

        // RemoveLastItem drops the mark at index 3, and ClearGraf empties the whole list.
        m_chart->RemoveLastItem();
        QCOMPARE(m_chart->NumItems(), 3);
        QCOMPARE(m_chart->GetItemParams(2).x, 50.0);
        m_chart->ClearGraf();
        QCOMPARE(m_chart->NumItems(), 0);
    }

    // Distances are Euclidean in whole pixels. In "euclidean pixels", the pointer at (145, 104) is
    // 3 across and 4 down from item 1 at (142, 100), giving 5. Items 1 and 2 share a pixel, so a
    // tie goes to the lower index. Class 255 filters nothing in these rows, since it finds items
    // of class 0 and class 7, while class 7 finds only the mark.
    void nearestItem_data() {
        QTest::addColumn<int>("itemId");
        QTest::addColumn<int>("classNumber");
        QTest::addColumn<QPointF>("pointer"); // pixels
        QTest::addColumn<int>("expected");
        QTest::addColumn<double>("distance");
        // Items: 0 move at pixel (96, 60), 1 line to (142, 100), 2 mark at (142, 100) in class 7,
        // 3 line to (96, 60).
        QTest::newRow("move is found") << int(tkEverything) << 255 << QPointF(96, 63) << 0 << 3.0;
        QTest::newRow("euclidean pixels")
            << int(tkEverything) << 255 << QPointF(145, 104) << 1 << 5.0;
        QTest::newRow("first added wins a tie")
            << int(tkEverything) << 255 << QPointF(142, 100) << 1 << 0.0;
        QTest::newRow("only lines") << int(tkLineTo) << 255 << QPointF(97, 60) << 3 << 1.0;
        // The only mark lies at (142, 100), so from (96, 60) the distance is hypot(46, 40).
        QTest::newRow("only marks")
            << int(tkMarkAt) << 255 << QPointF(96, 60) << 2 << std::hypot(46.0, 40.0);
        QTest::newRow("only class 7")
            << int(tkEverything) << 7 << QPointF(96, 60) << 2 << std::hypot(46.0, 40.0);
    }
    void nearestItem() {
        QFETCH(int, itemId);
        QFETCH(int, classNumber);
        QFETCH(QPointF, pointer);
        QFETCH(int, expected);
        QFETCH(double, distance);
        m_chart->MoveTo(X(96), Y(60));
        m_chart->DrawTo(X(142), Y(100));
        // SetClassDefault applies to items added after it. It is reset to 0 so that the last line
        // does not join class 7.
        m_chart->SetClassDefault(7);
        m_chart->MarkAt(X(142), Y(100), TRChart::kMarkBoldCross);
        m_chart->SetClassDefault(0);
        m_chart->DrawTo(X(96), Y(60));

        // dist starts at -1 so the comparison shows the search actually wrote it.
        double dist = -1;
        // The pointer is given in scale units, while the distance comes back in screen pixels.
        QCOMPARE(m_chart->FindNearestItemScreen(X(pointer.x()), Y(pointer.y()), TrcItemKind(itemId),
                                                classNumber, dist),
                 expected);
        QCOMPARE(dist, distance);
    }

    void nearestComparesWholePixels() {
        // 100.4 rounds to the pixel of 100; the first item keeps the tie although the second
        // lies exactly under the pointer.
        m_chart->MoveTo(X(100.4), Y(80));
        m_chart->MoveTo(X(100), Y(80));
        double dist = -1;
        QCOMPARE(m_chart->FindNearestItemScreen(X(100), Y(80), tkEverything, 255, dist), 0);
        QCOMPARE(dist, 0.0);
        // 100.6 rounds to the next pixel.
        m_chart->ClearGraf();
        m_chart->MoveTo(X(100.6), Y(80));
        m_chart->MoveTo(X(100), Y(80));
        // With 100.6, the first item sits one pixel away, so item 1, lying exactly under the
        // pointer, wins at distance 0.
        QCOMPARE(m_chart->FindNearestItemScreen(X(100), Y(80), tkEverything, 255, dist), 1);
    }

    // On an empty chart the search returns -1; dist is not checked here.
    void nearestWithoutItems() {
        double dist = -1;
        QCOMPARE(m_chart->FindNearestItemScreen(50, 50, tkEverything, 255, dist), -1);
    }

    // The plotting area counts as inside from 50 to 280 and from 20 to 220, edges included. One
    // pixel outside reports false, but the coordinates still follow the same mapping; for example,
    // X(49) is about -0.43.
    void mouseMoveReport_data() {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<bool>("inChart");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::newRow("top left corner") << QPoint(50, 20) << true << 0.0 << 100.0;
        QTest::newRow("bottom right corner") << QPoint(280, 220) << true << 100.0 << 0.0;
        QTest::newRow("middle") << QPoint(165, 120) << true << 50.0 << 50.0;
        QTest::newRow("left of area") << QPoint(49, 120) << false << X(49) << 50.0;
        QTest::newRow("right of area") << QPoint(281, 120) << false << X(281) << 50.0;
        QTest::newRow("above area") << QPoint(165, 19) << false << 50.0 << Y(19);
        QTest::newRow("below area") << QPoint(165, 221) << false << 50.0 << Y(221);
    }
    void mouseMoveReport() {
        QFETCH(QPoint, pixel);
        QFETCH(bool, inChart);
        QFETCH(double, x);
        QFETCH(double, y);
        // The chart must be shown and exposed before synthetic mouse moves reach it.
        m_chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_chart));
        QSignalSpy spy(m_chart, &TRChart::OnMouseMoveInChart);
        QTest::mouseMove(m_chart, pixel);
        // Waits until at least one report arrives, then uses the most recent one.
        QTRY_VERIFY(!spy.isEmpty());
        const QList<QVariant> report = spy.last();
        // The checked arguments are 0, the chart itself; 1, the inside flag; and 3 and 4, the
        // scale x and y. They are compared to within 1e-9 because they come from floating
        // division.
        QCOMPARE(report.at(0).value<QObject*>(), m_chart);
        QCOMPARE(report.at(1).toBool(), inChart);
        QVERIFY(std::abs(report.at(3).toDouble() - x) < 1e-9);
        QVERIFY(std::abs(report.at(4).toDouble() - y) < 1e-9);
    }

    // The mark sits at pixel (150, 100), and a 9 x 9 square around it is checked pixel by pixel.
    // For example, offset (2, 2) must be red, (2, 0) must not be (both |dx - dy| and |dx + dy| are
    // 2), and (4, 4) must not be, since it lies outside 7 x 7.
    void boldCrossMark() {
        m_chart->MarkAt(X(150), Y(100), TRChart::kMarkBoldCross);
        // false asks for a colour picture; blackAndWhitePicture uses true.
        const QImage picture = m_chart->Picture(false);
        for (int dy = -4; dy <= 4; ++dy) {
            for (int dx = -4; dx <= 4; ++dx) {
                // Both diagonals, three pixels wide across, inside the 7 x 7 box.
                const bool onCross = std::abs(dx) <= 3 && std::abs(dy) <= 3 &&
                                     (std::abs(dx - dy) <= 1 || std::abs(dx + dy) <= 1);
                QVERIFY2(IsRed(picture.pixel(150 + dx, 100 + dy)) == onCross,
                         qPrintable(QStringLiteral("offset %1, %2").arg(dx).arg(dy)));
            }
        }
    }

    // Both lines run far past the area. No red may appear outside 50..280 by 20..220, while the
    // parts inside must be drawn: the vertical one at x 100 from the top edge down to y 120, and
    // the horizontal one at y 200 across the full width.
    void linesAreClippedToThePlottingArea() {
        // From the middle far beyond the top edge, and from far left to far right below it.
        m_chart->MoveTo(X(100), Y(120));
        m_chart->DrawTo(X(100), 1e300);
        m_chart->MoveTo(-1e300, Y(200));
        m_chart->DrawTo(1e300, Y(200));
        const QImage picture = m_chart->Picture(false);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool inArea = x >= 50 && x <= 280 && y >= 20 && y <= 220;
                if (!inArea)
                    QVERIFY2(!IsRed(picture.pixel(x, y)),
                             qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
            }
        }
        for (int y = 20; y <= 120; ++y)
            QVERIFY(IsRed(picture.pixel(100, y)));
        for (int x = 50; x <= 280; ++x)
            QVERIFY(IsRed(picture.pixel(x, 200)));
    }

    // Every pixel must be grey, with equal channels, and some must be black. The mark centre at
    // (200, 150), red in colour, must come out pure black.
    void blackAndWhitePicture() {
        m_chart->MoveTo(X(60), Y(60));
        m_chart->DrawTo(X(200), Y(150));
        m_chart->MarkAt(X(200), Y(150), TRChart::kMarkBoldCross);
        const QImage picture = m_chart->Picture(true);
        QCOMPARE(picture.size(), QSize(kWidth, kHeight));
        bool anyBlack = false;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const QRgb pixel = picture.pixel(x, y);
                QVERIFY(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel));
                anyBlack = anyBlack || qRed(pixel) == 0;
            }
        }
        QVERIFY(anyBlack);
        QCOMPARE(picture.pixel(200, 150), qRgb(0, 0, 0));
    }

    // The right scale: items added on it are placed, searched and drawn by it.
    void secondScale() {
        // The right scale spans 360 degrees over the same 200 rows, so 0 falls at row 120.
        m_chart->SetY2Scale({.Min = -180,
                             .Max = 180,
                             .TickStep = 90,
                             .Decimals = 0,
                             .Caption = QStringLiteral("Phase"),
                             .Inscription = {}});
        QVERIFY(m_chart->HasY2Scale());
        m_chart->MarkAt(X(150), Y(200), TRChart::kMarkBoldCross);
        // SetDataAxis(1) places the following items on the right scale; resetting it to 0 returns
        // later items to the left scale.
        m_chart->SetDataAxis(1);
        m_chart->MarkAt(X(200), 0, TRChart::kMarkBoldCross);
        m_chart->SetDataAxis(0);
        QCOMPARE(m_chart->GetItemParams(0).Axis, 0);
        QCOMPARE(m_chart->GetItemParams(1).Axis, 1);
        // 0 degrees lies half way between the frame lines at 20 and 220.
        QCOMPARE(m_chart->ScaleToPixel(X(200), 0, 1).y(), 120.0);
        double distance = -1;
        // The search places item 1 by its own axis at pixel (200, 120). The pointer at row 121 is
        // therefore 1 pixel away, while item 0 sits at (150, 200).
        QCOMPARE(m_chart->FindNearestItemScreen(X(200), Y(121), tkEverything, TRChart::kAllClasses,
                                                distance),
                 1);
        QCOMPARE(distance, 1.0);
        const QImage picture = m_chart->Picture(false);
        // Each mark is painted by its own scale: item 1 at row 120 on the right, item 0 at row 200
        // on the left.
        QVERIFY(IsRed(picture.pixel(200, 120)));
        QVERIFY(IsRed(picture.pixel(150, 200)));
    }

    void textsStylesAndMargins() {
        // The margins are left, top, right, bottom: with 60, 24, 44, 40 the area runs from (60,
        // 24) to (256, 220). The next call restores 50, 20, 20, 40 so that X and Y match again.
        m_chart->SetMargins({60, 24, 44, 40});
        QCOMPARE(m_chart->PlotArea(), QRect(QPoint(60, 24), QPoint(kWidth - 44, kHeight - 40)));
        m_chart->SetMargins({50, 20, 20, 40});
        m_chart->TextAt(X(150), Y(60), QStringLiteral("(1)"));
        // The text is item 0, the move is item 1, and the dotted line is item 2, which carries the
        // style current when it was added.
        QCOMPARE(m_chart->GetItemParams(0).Kind, tkTextAt);
        QCOMPARE(m_chart->GetItemParams(0).Text, QStringLiteral("(1)"));
        m_chart->SetDataStyle(Qt::DotLine);
        m_chart->MoveTo(X(60), Y(150));
        m_chart->DrawTo(X(260), Y(150));
        QCOMPARE(m_chart->GetItemParams(2).Style, Qt::DotLine);
        const QImage picture = m_chart->Picture(false);
        // The text hangs below its point, centred on it.
        bool textSeen = false;
        // The text point is pixel (150, 60). Ink is sought in rows 62..79 and columns 140..160,
        // and row 58 above the point must stay clear.
        for (int y = 62; y < 80; ++y)
            for (int x = 140; x <= 160; ++x)
                textSeen = textSeen || IsRed(picture.pixel(x, y));
        QVERIFY(textSeen);
        QVERIFY(!IsRed(picture.pixel(150, 58)));
        // Dotted: a third to a half of the line's pixels, as the paint engine spaces the dots.
        int red = 0;
        // Counts the red pixels among 100 along row 150; a solid line would give about 100.
        for (int x = 100; x < 200; ++x)
            red += IsRed(picture.pixel(x, 150)) ? 1 : 0;
        QVERIFY2(red >= 25 && red <= 60, qPrintable(QString::number(red)));
    }
};

QTEST_MAIN(RChartTest)
#include "rchart_test.moc"

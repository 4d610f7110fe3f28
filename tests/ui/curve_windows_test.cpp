// The pulling and trim-sensitivity windows, driven with the mouse like a user would.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <memory>

#include "calc/motional.h"
#include "ui/u_frmPulling.h"
#include "ui/u_frmTS.h"

using namespace quarvo;

namespace {

// Selects which of the two curve windows a data row builds. It is registered as a metatype below
// so it can be a test column.
enum class Window { Pulling, TrimSensitivity };

// These are the values the main window's boxes show at start, in the order fLow, fHi, Rs0, fs, fa.
// Calculate turns them into m_results.
const TMeasuringPoints kDefaultPoints{12.99625, 12.996948, 31.16422, 12.996597, 13.010974};

// Both windows derive from TCurveWindow, so one test body reaches the chart, status panels and
// menu of either. The caller owns the result; owner is only the Qt parent.
std::unique_ptr<TCurveWindow> MakeWindow(Window kind, QWidget* owner,
                                         const TMotionalParameters& results) {
    if (kind == Window::Pulling)
        return std::make_unique<TfrmPulling>(owner, results);
    return std::make_unique<TfrmTS>(owner, results);
}

// Rounds the chart's fractional pixel to the nearest whole one: 56.5 becomes 57 and 56.49 becomes
// 56. The same rounding is used for the expected mark centre in copiedPicture.
QPoint PixelOf(const TRChart* chart, double x, double y) {
    const QPointF pixel = chart->ScaleToPixel(x, y);
    return {static_cast<int>(std::floor(pixel.x() + 0.5)),
            static_cast<int>(std::floor(pixel.y() + 0.5))};
}

// The red test is loose so that blended or antialiased curve pixels still count; lime and black
// below must match exactly.
bool IsRed(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}
bool IsLime(QRgb pixel) {
    return pixel == qRgb(0, 255, 0);
}
bool IsBlack(QRgb pixel) {
    return pixel == qRgb(0, 0, 0);
}

// Searches the 3 x 3 block around the rounded pixel and stops at the first red one, so a curve
// that passes one pixel off still matches.
bool RedNear(const QImage& picture, double x, double y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (IsRed(picture.pixel(static_cast<int>(std::floor(x + 0.5)) + dx,
                                    static_cast<int>(std::floor(y + 0.5)) + dy)))
                return true;
    return false;
}

// A line drawn at a position that falls on a half pixel may take either neighbour.
bool LimeColumn(const QImage& picture, double x, int y) {
    // For x = 116.25 this checks columns 116 and 117. For a whole x, floor and ceil are the same
    // column.
    return IsLime(picture.pixel(static_cast<int>(std::floor(x)), y)) ||
           IsLime(picture.pixel(static_cast<int>(std::ceil(x)), y));
}
// The row counterpart of LimeColumn: for y = 143.5 it checks rows 143 and 144.
bool LimeRow(const QImage& picture, int x, double y) {
    return IsLime(picture.pixel(x, static_cast<int>(std::floor(y)))) ||
           IsLime(picture.pixel(x, static_cast<int>(std::ceil(y))));
}

} // namespace

// Lets Window be stored in a QVariant, which QTest needs for a data column.
Q_DECLARE_METATYPE(Window)

class CurveWindowsTest : public QObject {
    Q_OBJECT
private:
    // The results each window is built with. init zeroes them, Calculate fills them from
    // kDefaultPoints, and a test may change them between showings; the next drawing reflects the
    // change.
    TMotionalParameters m_results;
    // Windows made in a test are locals of the test function, so they are destroyed before cleanup
    // resets their owner.
    std::unique_ptr<QWidget> m_owner;
    QStringList m_boxes; // texts of the message boxes answered so far
    // Polls for message boxes every 20 ms from initTestCase on, across all tests.
    QTimer m_boxWatcher;

    // A failing QCOMPARE returns only from this helper. The failure is recorded, but the caller
    // goes on.
    void Calculate() {
        TCalcDiagnostics diagnostics;
        QCOMPARE(CalculateMotionalParameters(kDefaultPoints, m_results, diagnostics), cfNone);
    }

    // Waiting for exposure makes sure the window is mapped before pointer moves are sent to its
    // chart.
    void Show(TCurveWindow& window) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Moves the pointer onto the pixel of (x, y), in scale units, and lets the window read out.
    // It passes the chart's corner first: a move to where the pointer already is goes unseen.
    static void PointAt(TCurveWindow& window, double x, double y) {
        QTest::mouseMove(window.Chart(), QPoint(0, 0));
        QTest::mouseMove(window.Chart(), PixelOf(window.Chart(), x, y));
        // Lets the chart handle the move, placing the mark and filling the status panels, before
        // the caller reads them.
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() {
        // Answers any message box, so an unexpected one fails a comparison instead of hanging.
        connect(&m_boxWatcher, &QTimer::timeout, this, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box != nullptr && box->isVisible()) {
                    // The text is recorded before the box is accepted, so cleanup can fail the
                    // test for any box it did not clear.
                    m_boxes << box->text();
                    box->accept();
                }
            }
        });
        m_boxWatcher.start(20);
    }

    void init() {
        // Every test starts in the C locale; readout rows set their own LC_ALL, and the next init
        // resets it.
        qputenv("LC_ALL", "C");
        // Zeroed results are the state before any calculation, which beforeAnyCalculate and
        // pullingStartSegmentAloneShowsAtZero rely on.
        m_results = {};
        m_boxes.clear();
        m_owner = std::make_unique<QWidget>();
    }
    void cleanup() {
        m_owner.reset();
        // A box the watcher answered fails the test unless the test cleared m_boxes after checking
        // it.
        QCOMPARE(m_boxes, QStringList());
    }

    void windowSettings_data() {
        QTest::addColumn<Window>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QSize>("chart");
        // The window has a fixed size. The chart fills it above a status bar of 325 - 306 = 19
        // pixels for pulling and 317 - 298 = 19 for trim sensitivity.
        QTest::newRow("pulling") << Window::Pulling
                                 << "Crystal Frequency Pulling Curve vs Load Capacitance"
                                 << QSize(335, 325) << QSize(335, 306);
        QTest::newRow("trim sensitivity")
            << Window::TrimSensitivity << "Trim sensivity vs. Load capacitance" << QSize(353, 317)
            << QSize(353, 298);
    }
    void windowSettings() {
        QFETCH(Window, kind);
        QFETCH(QString, caption);
        QFETCH(QSize, client);
        QFETCH(QSize, chart);
        auto window = MakeWindow(kind, m_owner.get(), m_results);
        Show(*window);
        QCOMPARE(window->windowTitle(), caption);
        QCOMPARE(window->size(), client);
        QCOMPARE(window->minimumSize(), client);
        QCOMPARE(window->maximumSize(), client);
        QVERIFY(window->windowFlags().testFlag(Qt::Tool));
        QCOMPARE(window->Chart()->geometry(), QRect(QPoint(0, 0), chart));
        // For pulling the status bar is (0, 306, 335, 19): it starts where the chart ends and
        // spans the full width.
        QCOMPARE(window->StatusBar1->geometry(),
                 QRect(0, chart.height(), client.width(), client.height() - chart.height()));
        QCOMPARE(window->Copytoclipboard1->text(), QStringLiteral("Copy to clip board"));
        // Both panels stay empty until the pointer first reads out a point.
        QCOMPARE(window->StatusPanelText(0), QString());
        QCOMPARE(window->StatusPanelText(1), QString());
    }

    void rightClickOpensPopup() {
        auto window = MakeWindow(Window::TrimSensitivity, m_owner.get(), m_results);
        Show(*window);
        // A context menu event for chart point (10, 10), with the matching global position, is
        // sent straight to the chart instead of a real right click.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10),
                                window->Chart()->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(window->Chart(), &click);
        // The popup appears through the event loop, hence the wait. It is hidden again so it does
        // not stay open into the next test.
        QTRY_VERIFY(window->purcPull->isVisible());
        window->purcPull->hide();
    }

    void onlyTheCloseButtonCloses() {
        auto window = MakeWindow(Window::Pulling, m_owner.get(), m_results);
        Show(*window);
        // Escape must not close the window; only a close request does.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(window->isVisible());
        window->close();
        QVERIFY(!window->isVisible());
    }

    void placement_data() {
        QTest::addColumn<Window>("kind");
        QTest::newRow("pulling") << Window::Pulling;
        QTest::newRow("trim sensitivity") << Window::TrimSensitivity;
    }
    // The first showing goes where the window system puts a new window; a window the user has
    // moved comes back where it was left, however often it is shown again.
    void placement() {
        QFETCH(Window, kind);
        // The owner is placed and shown first, so the window system positions its child windows
        // relative to a visible owner.
        m_owner->setGeometry(300, 200, 476, 543);
        m_owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_owner.get()));
        auto window = MakeWindow(kind, m_owner.get(), m_results);

        // A plain widget with the same flags and size, shown once, gives the place the window
        // system picks for a new window of this kind. The first showing must land there.
        QWidget newWindow(m_owner.get(), window->windowFlags());
        newWindow.setFixedSize(window->size());
        newWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&newWindow));
        const QPoint newWindowPlace = newWindow.pos();
        newWindow.close();

        Show(*window);
        QCOMPARE(window->pos(), newWindowPlace);
        // A drag by the user: the window system moves the window and reports its new place.
        const QPoint left = newWindowPlace + QPoint(211, 157);
        // The window system applies and reports the move later, hence QTRY.
        window->windowHandle()->setFramePosition(left);
        QTRY_COMPARE(window->pos(), left);
        // Showings 2 and 3 each close and show the window again. The showing number goes into the
        // failure message.
        for (int showing = 2; showing <= 3; ++showing) {
            window->close();
            Show(*window);
            QVERIFY2(window->pos() == left, qPrintable(QString::number(showing)));
        }
    }

    void itemCounts_data() {
        QTest::addColumn<Window>("kind");
        QTest::addColumn<double>("startValue");
        QTest::newRow("pulling") << Window::Pulling << 1000.0;
        // startValue is the y of the start point: 1000 ppm for pulling and 100 ppm/pF for trim
        // sensitivity, as beforeAnyCalculate's panel texts show too.
        QTest::newRow("trim sensitivity") << Window::TrimSensitivity << 100.0;
    }
    void itemCounts() {
        QFETCH(Window, kind);
        QFETCH(double, startValue);
        Calculate();
        auto window = MakeWindow(kind, m_owner.get(), m_results);
        Show(*window);
        const TRChart* chart = window->Chart();
        // A MoveTo start plus 1001 LineTo points. Item i (i >= 1) lies at 1 + (i - 1) * 0.04 pF,
        // so item 1001 is at 41 pF and item 501 at 21 pF.
        QCOMPARE(chart->NumItems(), 1002);
        QCOMPARE(chart->GetItemParams(0).Kind, tkMoveTo);
        QCOMPARE(chart->GetItemParams(0).x, 1.0);
        QCOMPARE(chart->GetItemParams(0).y, startValue);
        QCOMPARE(chart->GetItemParams(1).Kind, tkLineTo);
        // The first line begins at the start point, so the start segment runs from (1, startValue)
        // to the first curve point.
        QCOMPARE(chart->GetItemParams(1).StartY, startValue);
        QCOMPARE(chart->GetItemParams(1001).x, 41.0);
        QCOMPARE(QColor(chart->GetItemParams(500).Color), QColor(Qt::red));

        // The first readout appends a single mark item after the curve.
        PointAt(*window, 20, chart->YScale().Min);
        QCOMPARE(chart->NumItems(), 1003);
        QCOMPARE(chart->GetItemParams(1002).Kind, tkMarkAt);
        const double yMin = chart->YScale().Min;
        const double yMax = chart->YScale().Max;
        // The pointer sweeps 41 points from the upper left to the lower right. Each readout moves
        // the one mark, so the count stays 1003 and the curve's last item is untouched.
        for (int step = 0; step <= 40; ++step)
            PointAt(*window, step, yMin + (yMax - yMin) * (40 - step) / 40);
        QCOMPARE(chart->NumItems(), 1003);
        QCOMPARE(chart->GetItemParams(1002).Kind, tkMarkAt);
        QCOMPARE(chart->GetItemParams(1001).Kind, tkLineTo);
        QCOMPARE(chart->GetItemParams(1001).x, 41.0);
    }

    void readout_data() {
        QTest::addColumn<Window>("kind");
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<QString>("panel0");
        // Each row sets a locale, points at (x, y), and names the capacitance and value panel
        // texts it expects.
        QTest::addColumn<QString>("panel1");
        // Values: 500 Cm / (C0 + CL) and 500 Cm / (C0 + CL)^2 at the crystal of the default
        // entries, fs 12996599.0 Hz.
        QTest::newRow("pulling at 11 pF")
            << Window::Pulling << QByteArray("en_US.UTF-8") << 11.0 << 188.99 << "11.00 pF"
            << "12996599.00Hz + 188.99 ppm";
        // Only the frequency follows the locale's decimal separator; the ppm value and the
        // capacitance keep a full stop.
        QTest::newRow("pulling at 11 pF, decimal comma")
            << Window::Pulling << QByteArray("de_DE.UTF-8") << 11.0 << 188.99 << "11.00 pF"
            << "12996599,00Hz + 188.99 ppm";
        // U+066B ARABIC DECIMAL SEPARATOR: the user's separator, not ASCII.
        QTest::newRow("pulling at 11 pF, Arabic decimal separator")
            << Window::Pulling << QByteArray("ps_AF.UTF-8") << 11.0 << 188.99 << "11.00 pF"
            << QStringLiteral("12996599\u066B00Hz + 188.99 ppm");
        // 20.92, 20.96 and 21.00 pF share one pixel; the first added wins.
        QTest::newRow("pulling at 21 pF")
            << Window::Pulling << QByteArray("en_US.UTF-8") << 21.0 << 107.76 << "20.92 pF"
            << "12996599.00Hz + 108.13 ppm";
        // The 21 pF row again under a comma locale: the same point is read, and only the
        // frequency's separator changes.
        QTest::newRow("pulling at 21 pF, decimal comma")
            << Window::Pulling << QByteArray("de_DE.UTF-8") << 21.0 << 107.76 << "20.92 pF"
            << "12996599,00Hz + 108.13 ppm";
        // Trim sensitivity shows no frequency, so a decimal-comma locale changes nothing in its
        // panels.
        QTest::newRow("trim sensitivity at 21 pF")
            << Window::TrimSensitivity << QByteArray("en_US.UTF-8") << 21.0 << 4.63 << "21.00 pF"
            << "4.63 ppm/pF";
        QTest::newRow("trim sensitivity at 21 pF, decimal comma")
            << Window::TrimSensitivity << QByteArray("de_DE.UTF-8") << 21.0 << 4.63 << "21.00 pF"
            << "4.63 ppm/pF";
        QTest::newRow("trim sensitivity at 11 pF")
            << Window::TrimSensitivity << QByteArray("en_US.UTF-8") << 11.0 << 14.25 << "11.00 pF"
            << "14.25 ppm/pF";
    }
    void readout() {
        QFETCH(Window, kind);
        QFETCH(QByteArray, locale);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(QString, panel0);
        QFETCH(QString, panel1);
        // The locale is set before the window is built, so the readout formats with it. init
        // resets it to C for the next test.
        qputenv("LC_ALL", locale);
        Calculate();
        auto window = MakeWindow(kind, m_owner.get(), m_results);
        Show(*window);
        PointAt(*window, x, y);
        QCOMPARE(window->StatusPanelText(0), panel0);
        QCOMPARE(window->StatusPanelText(1), panel1);
        // The mark sits on the point read out.
        const TRChart* chart = window->Chart();
        // The mark is always the last item, appended after the curve.
        const TrcChartItem mark = chart->GetItemParams(chart->NumItems() - 1);
        QCOMPARE(mark.Kind, tkMarkAt);
        QCOMPARE(mark.MarkType, TRChart::kMarkBoldCross);
        // The mark's x, formatted like panel 0, equals the capacitance read out: at 21 pF on the
        // pulling curve both are 20.92, the curve point chosen, not the pointer's position.
        QCOMPARE(QString::number(mark.x, 'f', 2) + " pF", panel0);
    }

    void pointerOutsideChangesNothing_data() {
        QTest::addColumn<QPoint>("pixel");
        // For the pulling chart (335 x 306) the plotting area spans x 50 to 315 and y 20 to 266.
        // Every pixel here lies outside it: x 30 and 49 to the left, 325 to the right, y 8 above
        // and 295 below.
        QTest::newRow("left scale") << QPoint(30, 100);
        QTest::newRow("x caption") << QPoint(180, 295);
        QTest::newRow("y caption") << QPoint(60, 8);
        QTest::newRow("right margin") << QPoint(325, 100);
        QTest::newRow("just left of the frame") << QPoint(49, 100);
    }
    void pointerOutsideChangesNothing() {
        QFETCH(QPoint, pixel);
        Calculate();
        TfrmPulling window(m_owner.get(), m_results);
        Show(window);
        // A mark is placed first, so there is a readout that an outside move could disturb.
        PointAt(window, 11.0, 188.99);
        QTest::mouseMove(window.rcPull, pixel);
        QCoreApplication::processEvents();
        QCOMPARE(window.rcPull->NumItems(), 1003);
        // The mark stays at 11 pF and no item is added, so the move outside was ignored.
        QCOMPARE(window.rcPull->GetItemParams(1002).x, 11.0);
        QCOMPARE(window.StatusPanelText(0), QStringLiteral("11.00 pF"));
    }

    void beforeAnyCalculate_data() {
        QTest::addColumn<Window>("kind");
        QTest::addColumn<QString>("startPanel1");
        QTest::addColumn<QString>("curvePanel1");
        QTest::newRow("pulling") << Window::Pulling << "0.00Hz + 1000.00 ppm"
                                 << "0.00Hz + 0.00 ppm";
        // Before any calculation the curve runs at 0 while the start point keeps 1000 ppm or 100
        // ppm/pF. The panels show the frequency as 0.00Hz.
        QTest::newRow("trim sensitivity") << Window::TrimSensitivity << "100.00 ppm/pF"
                                          << "0.00 ppm/pF";
    }
    void beforeAnyCalculate() {
        QFETCH(Window, kind);
        QFETCH(QString, startPanel1);
        QFETCH(QString, curvePanel1);
        auto window = MakeWindow(kind, m_owner.get(), m_results);
        Show(*window);
        const TRChart* chart = window->Chart();
        QCOMPARE(chart->NumItems(), 1002);
        // Every item after the start lies at y 0; only item 0 carries the start value.
        for (int i = 1; i < chart->NumItems(); ++i)
            QCOMPARE(chart->GetItemParams(i).y, 0.0);

        // The curve runs along zero, far from the start point in the upper left.
        PointAt(*window, chart->XScale().Min, chart->YScale().Max);
        // Pointing at the upper left corner of the scales reads out the start point at 1 pF.
        QCOMPARE(window->StatusPanelText(0), QStringLiteral("1.00 pF"));
        QCOMPARE(window->StatusPanelText(1), startPanel1);
        // Pointing at 20 pF along the bottom reads the zero curve instead.
        PointAt(*window, 20, chart->YScale().Min);
        QCOMPARE(window->StatusPanelText(1), curvePanel1);
    }

    void pullingStartSegmentAloneShowsAtZero() {
        TfrmPulling window(m_owner.get(), m_results);
        Show(window);
        // No Calculate here, so every curve point is 0 and off the Y scale; the start segment
        // alone is what is drawn.
        const QImage picture = window.rcPull->Picture(false);
        // 1 pF lies 265 / 40 pixels right of the frame; the segment spans the plotting area.
        const double x = 50 + 265.0 / 40;
        // x is 56.625, so RedNear rounds it to column 57 and searches columns 56 to 58. Rows 21 to
        // 265 lie strictly between the frame lines at 20 and 266.
        for (int y = 21; y < 266; ++y)
            QVERIFY2(RedNear(picture, x, y), qPrintable(QString::number(y)));
    }

    void reopeningDropsTheMarkButKeepsTheTexts() {
        Calculate();
        TfrmTS window(m_owner.get(), m_results);
        Show(window);
        PointAt(window, 21.0, 4.63);
        // The readout appended the mark.
        QCOMPARE(window.rcTS->NumItems(), 1003);
        window.hide();
        Show(window);
        // Showing again redraws without the mark, while the status panels keep what they showed.
        QCOMPARE(window.rcTS->NumItems(), 1002);
        QVERIFY(!window.MarkPlaced());
        QCOMPARE(window.StatusPanelText(0), QStringLiteral("21.00 pF"));
        QCOMPARE(window.StatusPanelText(1), QStringLiteral("4.63 ppm/pF"));
        // A new calculation between showings changes the next drawing.
        m_results.Cm *= 2;
        window.hide();
        Show(window);
        // Cm is doubled before this showing, so the trim sensitivity at 21 pF (item 501),
        // proportional to Cm, is twice its default 4.6317… ppm/pF.
        QCOMPARE(window.rcTS->GetItemParams(501).y, 2 * 4.631783080484096);
        PointAt(window, 30.0, 20);
        // The readout works again on the redrawn chart and appends a new mark.
        QCOMPARE(window.rcTS->NumItems(), 1003);
    }

    void samplingFault_data() {
        QTest::addColumn<Window>("kind");
        QTest::newRow("pulling") << Window::Pulling;
        QTest::newRow("trim sensitivity") << Window::TrimSensitivity;
    }
    void samplingFault() {
        QFETCH(Window, kind);
        Calculate();
        // With C0 = -21, C0 + CL is zero at CL = 21 pF, which is item 501 (1 + 500 * 0.04).
        // Drawing stops there with a division fault, after item 500 at 20.96 pF.
        m_results.C0 = -21;
        auto window = MakeWindow(kind, m_owner.get(), m_results);
        Show(*window);
        // The watcher answers the fault box, and the test clears the list so cleanup does not fail
        // on this expected box.
        QTRY_COMPARE(m_boxes, QStringList{"Floating point division by zero."});
        m_boxes.clear();
        QVERIFY(window->isVisible());
        const TRChart* chart = window->Chart();
        // The start and the 500 points from 1.00 to 20.96 pF.
        QCOMPARE(chart->NumItems(), 501);
        // The last sample drawn is 20.96 pF, the one just before the fault at 21 pF.
        QCOMPARE(QString::number(chart->GetItemParams(500).x, 'f', 2), QStringLiteral("20.96"));
        // The readout still works on what was drawn.
        PointAt(*window, 10, chart->YScale().Min);
        // The mark is appended after item 500, the end of what was drawn.
        QCOMPARE(chart->NumItems(), 502);
    }

    void copiedPicture_data() {
        QTest::addColumn<Window>("kind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("yMin");
        QTest::addColumn<double>("yMax");
        QTest::addColumn<double>("yTick");
        // yMin, yMax and yTick describe the Y scale each window sets up for the default crystal.
        QTest::addColumn<double>("markY"); // the curve at 11 pF of the default crystal
        QTest::newRow("pulling") << Window::Pulling << QSize(335, 306) << 100.0 << 700.0 << 100.0
                                 << 188.99446764208125;
        QTest::newRow("trim sensitivity") << Window::TrimSensitivity << QSize(353, 298) << 0.0
                                          << 80.0 << 20.0 << 14.247131862318513;
    }
    void copiedPicture() {
        QFETCH(Window, kind);
        QFETCH(QSize, size);
        QFETCH(double, yMin);
        QFETCH(double, yMax);
        QFETCH(double, yTick);
        QFETCH(double, markY);
        const double markX = 11.0;
        Calculate();
        auto window = MakeWindow(kind, m_owner.get(), m_results);
        Show(*window);
        // The mark is placed first, so the copied picture must contain it.
        PointAt(*window, markX, markY);
        // Clearing the clipboard keeps an image left there earlier from passing the test.
        QGuiApplication::clipboard()->clear();
        window->Copytoclipboard1->trigger();
        const QImage picture = QGuiApplication::clipboard()->image();
        // The picture has the chart's size, not the window's, so the status bar is not part of it.
        QCOMPARE(picture.size(), size);

        // Plotting area from pixel 50 to width - 20 and from 20 to height - 40; the scale ends
        // lie on the frame.
        const int right = size.width() - 20;
        // For pulling, right = 315 and bottom = 266.
        const int bottom = size.height() - 40;
        // The X scale runs from 0 to 40 pF: px(10) = 50 + 10 * 265 / 40 = 116.25.
        auto px = [&](double x) { return 50 + x * (right - 50) / 40; };
        // yMax maps to pixel 20 and yMin to bottom. For pulling, py(188.99) = 20 + (700 - 188.99)
        // * 246 / 600 ≈ 229.51.
        auto py = [&](double y) { return 20 + (yMax - y) * (bottom - 20) / (yMax - yMin); };

        // Frame lines: the verticals at 50 and right are sampled at three heights, and the
        // horizontals at 20 and bottom at two places.
        for (int y : {40, 150, bottom - 10}) {
            QVERIFY(IsBlack(picture.pixel(50, y)));
            QVERIFY(IsBlack(picture.pixel(right, y)));
        }
        for (int x : {100, 280}) {
            QVERIFY(IsBlack(picture.pixel(x, 20)));
            QVERIFY(IsBlack(picture.pixel(x, bottom)));
        }
        // Inner grid lines at 10, 20 and 30 pF and at each labelled inner value of the Y scale,
        // looked at where the curve does not pass.
        for (double x : {10.0, 20.0, 30.0})
            QVERIFY2(LimeColumn(picture, px(x), 30), qPrintable(QString::number(x)));
        // This checks the inner Y grid lines: 200 to 600 for pulling and 20, 40 and 60 for trim
        // sensitivity.
        for (double y = yMin + yTick; y < yMax; y += yTick)
            QVERIFY2(LimeRow(picture, right - 5, py(y)), qPrintable(QString::number(y)));
        // Outside the frame lies the button face, not the white plotting area.
        QVERIFY(picture.pixel(20, 150) != qRgb(255, 255, 255));
        // (100, 150) lies inside the plotting area, away from the grid lines (px(10) ≈ 116) and
        // the curve, so it keeps the plot's white.
        QCOMPARE(picture.pixel(100, 150), qRgb(255, 255, 255));

        // The curve and the mark's corners where the scales put them.
        QVERIFY(RedNear(picture, px(markX), py(markY)));
        // The curve at 5 pF is computed from the results the same way as in the readout table: 500
        // Cm / (C0 + 5), divided once more by C0 + 5 for trim sensitivity.
        QVERIFY(RedNear(picture, px(5.0),
                        py(500 * m_results.Cm / (m_results.C0 + 5.0) /
                           (kind == Window::Pulling ? 1.0 : m_results.C0 + 5.0))));
        // The bold cross reaches at least 3 pixels from its rounded centre diagonally, so all four
        // diagonal corners must be red.
        const double cx = std::floor(px(markX) + 0.5);
        const double cy = std::floor(py(markY) + 0.5);
        for (double dx : {-3.0, 3.0})
            for (double dy : {-3.0, 3.0})
                QVERIFY(IsRed(picture.pixel(int(cx + dx), int(cy + dy))));
        // Nothing red outside the plotting area: the start segment, the points beyond 40 pF and
        // those below the Y scale are clipped.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (x < 50 || x > right || y < 20 || y > bottom)
                    QVERIFY2(!IsRed(picture.pixel(x, y)),
                             qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
    }
};

// QTEST_MAIN creates the application and runs each slot, once per data row.
QTEST_MAIN(CurveWindowsTest)
#include "curve_windows_test.moc"

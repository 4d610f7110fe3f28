// The help window: its shape, how it is shown, and the measuring-instructions picture it holds.

#include "ui/u_frmHelp.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using quarvo::TfrmHelp;

namespace {

constexpr QSize kClient(735, 444);
constexpr QSize kPicture(709, 1066);
constexpr int kImageMargin = 3;

bool IsWhite(QRgb c) {
    return c == qRgb(255, 255, 255);
}
bool IsPlotYellow(QRgb c) {
    return c == qRgb(255, 255, 192);
}
// The face of the analyser's readout blocks.
bool IsReadoutFace(QRgb c) {
    return c == qRgb(252, 252, 252);
}
bool IsDark(QRgb c) {
    return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100;
}
bool IsRed(QRgb c) {
    return qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90;
}
bool IsMagenta(QRgb c) {
    return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) > 150;
}

// Runs of indices that pass a test, as [first, last] pairs; runs separated by no more than
// `join` failing indices count as one.
template <typename Pred> std::vector<std::pair<int, int>> Runs(int count, Pred pass, int join = 0) {
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < count; ++i) {
        if (!pass(i))
            continue;
        if (!runs.empty() && i - runs.back().second <= join + 1)
            runs.back().second = i;
        else
            runs.emplace_back(i, i);
    }
    return runs;
}

// Rows of the two screenshots: filled nearly across the page, where text rows are mostly white.
std::vector<std::pair<int, int>> ScreenshotRows(const QImage& image);
// Rows of the two plot areas; grid lines and flat traces interrupt them for a row or two.
std::vector<std::pair<int, int>> PlotRows(const QImage& image);

int CountInRow(const QImage& image, int y, bool (*pass)(QRgb)) {
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        n += pass(image.pixel(x, y)) ? 1 : 0;
    return n;
}

bool AnyIn(const QImage& image, QRect area, bool (*pass)(QRgb)) {
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (pass(image.pixel(x, y)))
                return true;
    return false;
}

// Centres of the column clusters holding red pixels within a band of rows; clusters closer than
// `join` columns count as one (the letters and words of one caption).
std::vector<double> RedColumns(const QImage& image, int top, int bottom, int join = 0) {
    const auto runs = Runs(
        image.width(),
        [&](int x) {
            for (int y = top; y <= bottom; ++y)
                if (IsRed(image.pixel(x, y)))
                    return true;
            return false;
        },
        join);
    std::vector<double> centres;
    for (auto [first, last] : runs)
        centres.push_back((first + last) / 2.0);
    return centres;
}

std::vector<std::pair<int, int>> ScreenshotRows(const QImage& image) {
    return Runs(image.height(),
                [&](int y) { return CountInRow(image, y, IsWhite) < image.width() / 10; });
}

std::vector<std::pair<int, int>> PlotRows(const QImage& image) {
    return Runs(
        image.height(),
        [&](int y) { return CountInRow(image, y, IsPlotYellow) > image.width() / 4; }, 3);
}

} // namespace

class HelpWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_owner;
    TfrmHelp* m_help = nullptr;

    QScrollArea* Box() const { return m_help->findChild<QScrollArea*>("sbTekst"); }
    QLabel* Image() const { return m_help->findChild<QLabel*>("Image1"); }
    // The picture is loaded when the window is first shown.
    QImage Picture() const {
        m_help->ShowHelp();
        return Image()->pixmap().toImage();
    }

private slots:
    void init() {
        m_owner = std::make_unique<QWidget>();
        m_owner->setGeometry(300, 200, 476, 543);
        m_help = new TfrmHelp(m_owner.get());
        m_owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_owner.get()));
    }
    void cleanup() { m_owner.reset(); }

    void windowShape() {
        QCOMPARE(m_help->windowTitle(), QString("Howto?"));
        QCOMPARE(m_help->windowType(), Qt::Tool);
        const Qt::WindowFlags flags = m_help->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(m_help->minimumSize(), kClient);
        QCOMPARE(m_help->maximumSize(), kClient);
        QCOMPARE(m_help->font().family(), QString("Tahoma"));
        QCOMPARE(m_help->font().pixelSize(), 11);
        QCOMPARE(m_help->palette().color(QPalette::Window),
                 m_help->palette().color(QPalette::Button));
        QCOMPARE(m_help->parentWidget(), m_owner.get());
        QVERIFY(!m_help->isVisible());

        QScrollArea* box = Box();
        QVERIFY(box);
        QCOMPARE(box->geometry(), QRect(QPoint(0, 0), kClient));
        QCOMPARE(box->frameShadow(), QFrame::Sunken);
        QLabel* image = Image();
        QVERIFY(image);
        QCOMPARE(image->pos(), QPoint(kImageMargin, kImageMargin));
        QCOMPARE(image->size(), kPicture);
        QVERIFY(image->pixmap().isNull()); // not decoded on the start-up path
        m_help->ShowHelp();
        QCOMPARE(image->pixmap().size(), kPicture);
    }

    void scrollsVerticallyOnly() {
        m_help->ShowHelp();
        QVERIFY(QTest::qWaitForWindowExposed(m_help));
        QScrollArea* box = Box();
        const int frame = box->frameWidth();
        const int bar = box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box);
        // The picture and its left margin fit beside the vertical bar.
        QVERIFY(kClient.width() - 2 * frame - bar >= kImageMargin + kPicture.width());
        QVERIFY(!box->horizontalScrollBar()->isVisible());
        QCOMPARE(box->horizontalScrollBar()->maximum(), 0);

        QScrollBar* vertical = box->verticalScrollBar();
        QVERIFY(vertical->isVisible());
        const int visibleHeight = kClient.height() - 2 * frame;
        QCOMPARE(vertical->maximum(), kImageMargin + kPicture.height() - visibleHeight);

        // Scrolled to the bottom, the picture's last row is inside the viewport.
        vertical->setValue(vertical->maximum());
        const QPoint lastRow = Image()->mapTo(box->viewport(), QPoint(0, Image()->height() - 1));
        QCOMPARE(lastRow.y(), box->viewport()->height() - 1);
    }

    void oneInstanceBroughtToFront() {
        m_help->ShowHelp();
        QVERIFY(QTest::qWaitForWindowActive(m_help));
        m_owner->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_owner.get()));
        m_help->ShowHelp();
        QVERIFY(QTest::qWaitForWindowActive(m_help));

        int helpWindows = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            helpWindows += qobject_cast<TfrmHelp*>(w) ? 1 : 0;
        QCOMPARE(helpWindows, 1);
        QVERIFY(m_help->isVisible());
    }

    void ownerStaysUsable() {
        auto* button = new QPushButton("Calculate", m_owner.get());
        button->setGeometry(10, 10, 80, 24);
        button->show();
        m_help->ShowHelp();
        QVERIFY(QTest::qWaitForWindowExposed(m_help));
        QVERIFY(!m_help->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);

        QSignalSpy clicked(button, &QPushButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(m_help->isVisible());
    }

    // Rows give the owner's outer rectangle and whether the centred place lies beyond the
    // desktop's left or top edge (desktop at 0, 0; the help window is about 735 x 444 outside).
    void firstShowingCentredOverOwner_data() {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<bool>("beyondLeft");
        QTest::addColumn<bool>("beyondTop");
        QTest::newRow("inside the desktop") << QRect(300, 200, 476, 543) << false << false;
        QTest::newRow("odd difference") << QRect(301, 201, 477, 545) << false << false;
        QTest::newRow("left edge clamps") << QRect(20, 100, 476, 543) << true << false;
        QTest::newRow("top edge clamps") << QRect(300, 10, 476, 200) << false << true;
        QTest::newRow("both clamp") << QRect(0, 0, 476, 200) << true << true;
        QTest::newRow("wider owner") << QRect(10, 50, 900, 600) << false << false;
    }
    void firstShowingCentredOverOwner() {
        QFETCH(QRect, owner);
        QFETCH(bool, beyondLeft);
        QFETCH(bool, beyondTop);
        const QRect desktop = m_owner->screen()->availableVirtualGeometry();
        if (desktop.topLeft() != QPoint(0, 0))
            QSKIP("the rows assume the desktop starts at 0, 0");
        const QMargins frame(m_owner->geometry().left() - m_owner->frameGeometry().left(),
                             m_owner->geometry().top() - m_owner->frameGeometry().top(),
                             m_owner->frameGeometry().right() - m_owner->geometry().right(),
                             m_owner->frameGeometry().bottom() - m_owner->geometry().bottom());
        m_owner->setGeometry(owner - frame);
        QCOMPARE(m_owner->frameGeometry(), owner);

        m_help->ShowHelp();
        QVERIFY(QTest::qWaitForWindowExposed(m_help));
        const QRect help = m_help->frameGeometry();
        // Halves of odd differences truncate toward zero.
        const int left = owner.left() + (owner.width() - help.width()) / 2;
        const int top = owner.top() + (owner.height() - help.height()) / 2;
        QCOMPARE(left < desktop.left(), beyondLeft);
        QCOMPARE(top < desktop.top(), beyondTop);
        QCOMPARE(help.topLeft(),
                 QPoint(beyondLeft ? desktop.left() : left, beyondTop ? desktop.top() : top));
    }

    void laterShowingKeepsPlaceAndScroll() {
        m_help->ShowHelp();
        QVERIFY(QTest::qWaitForWindowExposed(m_help));
        m_help->move(40, 30);
        QScrollBar* vertical = Box()->verticalScrollBar();
        vertical->setValue(vertical->maximum() / 2);
        const int scrolled = vertical->value();
        QVERIFY(scrolled > 0);

        m_help->close();
        QVERIFY(!m_help->isVisible());
        m_owner->move(120, 90);
        m_help->ShowHelp();
        QVERIFY(QTest::qWaitForWindowExposed(m_help));
        QCOMPARE(m_help->frameGeometry().topLeft(), QPoint(40, 30));
        QCOMPARE(vertical->value(), scrolled);
    }

    // The picture: white page, two analyser screenshots each with a pale yellow plot area, the
    // red captions under them, and text before, between and after.
    void pictureParts() {
        const QImage picture = Picture();
        QCOMPARE(picture.size(), kPicture);
        for (QPoint corner :
             {QPoint(0, 0), QPoint(kPicture.width() - 1, 0), QPoint(0, kPicture.height() - 1),
              QPoint(kPicture.width() - 1, kPicture.height() - 1)})
            QVERIFY2(IsWhite(picture.pixel(corner)),
                     qPrintable(QString("corner %1,%2").arg(corner.x()).arg(corner.y())));

        // Screenshot rows are filled nearly across the page; text rows are mostly white.
        const auto shots = ScreenshotRows(picture);
        QCOMPARE(shots.size(), std::size_t(2));
        const auto plots = PlotRows(picture);
        QCOMPARE(plots.size(), std::size_t(2));
        for (int i = 0; i < 2; ++i) {
            QVERIFY(plots[i].first > shots[i].first && plots[i].second < shots[i].second);
            QVERIFY(plots[i].second - plots[i].first > 100);
        }
        QVERIFY(shots[0].second < kPicture.height() / 2);
        QVERIFY(shots[1].first > kPicture.height() / 2);

        const int w = picture.width();
        QVERIFY2(AnyIn(picture, QRect(0, 0, w, shots[0].first), IsDark), "instruction lines");
        const QRect between(0, shots[0].second + 50, w, shots[1].first - shots[0].second - 50);
        QVERIFY2(AnyIn(picture, between, IsDark), "list of values and sweep instruction");
        const int belowSecond = shots[1].second + 50;
        QVERIFY2(AnyIn(picture, QRect(0, belowSecond, w, kPicture.height() - belowSecond), IsDark),
                 "closing line");
        QVERIFY(!AnyIn(picture, QRect(0, kPicture.height() - 4, w, 4), IsDark));

        // Three captions under the first screenshot, one under the second.
        QCOMPARE(RedColumns(picture, shots[0].second + 1, shots[0].second + 40, 12).size(),
                 std::size_t(3));
        QCOMPARE(RedColumns(picture, shots[1].second + 1, shots[1].second + 40, 12).size(),
                 std::size_t(1));
        QVERIFY(!AnyIn(picture, QRect(0, 0, w, shots[0].first), IsRed));
    }

    // The readout blocks stand above the plots: each plot's frame line runs unbroken along its
    // top, and none of a block's face shows inside a plot.
    void readoutsClearOfPlots() {
        const QImage picture = Picture();
        const auto plots = PlotRows(picture);
        QCOMPARE(plots.size(), std::size_t(2));
        for (const auto& [top, bottom] : plots) {
            int clear = top;
            for (int y = top; y <= bottom; ++y)
                if (CountInRow(picture, y, IsPlotYellow) > CountInRow(picture, clear, IsPlotYellow))
                    clear = y;
            const auto yellow =
                Runs(picture.width(), [&](int x) { return IsPlotYellow(picture.pixel(x, clear)); });
            const int left = yellow.front().first;
            const int right = yellow.back().second;
            QVERIFY(right - left > picture.width() / 2);

            for (int x = left - 1; x <= right + 1; ++x)
                QVERIFY2(IsDark(picture.pixel(x, top - 1)),
                         qPrintable(QString("frame line at %1,%2").arg(x).arg(top - 1)));
            QVERIFY(!AnyIn(picture, QRect(left, top, right - left + 1, bottom - top + 1),
                           IsReadoutFace));
        }
    }

    // The arrows under the first screenshot point at 12.996257, 12.996612 and 12.996948 MHz on
    // its 12.99620 to 12.99700 MHz axis.
    void firstScreenshotMarkers() {
        const QImage picture = Picture();
        const auto shots = ScreenshotRows(picture);
        QVERIFY(shots.size() >= 1);
        const auto plotRows = PlotRows(picture);
        // The plot's widest yellow row has no grid line and no flat trace.
        int clear = plotRows[0].first;
        for (int y = plotRows[0].first; y <= plotRows[0].second; ++y)
            if (CountInRow(picture, y, IsPlotYellow) > CountInRow(picture, clear, IsPlotYellow))
                clear = y;
        const auto yellow =
            Runs(picture.width(), [&](int x) { return IsPlotYellow(picture.pixel(x, clear)); });
        QVERIFY(yellow.back().second - yellow.front().first > picture.width() / 2);
        // The plot's border sits one pixel outside its yellow fill.
        const double left = yellow.front().first - 1;
        const double right = yellow.back().second + 1;

        // Only the shafts cross the few rows right under the screenshot.
        const auto arrows = RedColumns(picture, shots[0].second + 2, shots[0].second + 8);
        QCOMPARE(arrows.size(), std::size_t(3));
        const double markers[] = {12.996257, 12.996612, 12.996948};
        for (int i = 0; i < 3; ++i) {
            const double expected =
                left + (markers[i] - 12.99620) / (12.99700 - 12.99620) * (right - left);
            QVERIFY2(std::abs(arrows[i] - expected) <= 2.0,
                     qPrintable(QString("marker %1 at %2, expected %3")
                                    .arg(i + 1)
                                    .arg(arrows[i])
                                    .arg(expected)));
        }
    }

    // Marker 4's arrow points where the X curve crosses the second plot as a vertical line.
    void secondScreenshotMarker() {
        const QImage picture = Picture();
        const auto shots = ScreenshotRows(picture);
        QCOMPARE(shots.size(), std::size_t(2));
        const auto plotRows = PlotRows(picture);
        const auto [top, bottom] = plotRows[1];
        const auto vertical = Runs(picture.width(), [&](int x) {
            int magenta = 0;
            for (int y = top; y <= bottom; ++y)
                magenta += IsMagenta(picture.pixel(x, y)) ? 1 : 0;
            return magenta > (bottom - top) * 8 / 10;
        });
        QCOMPARE(vertical.size(), std::size_t(1));
        const double line = (vertical[0].first + vertical[0].second) / 2.0;
        const auto arrows = RedColumns(picture, shots[1].second + 2, shots[1].second + 8);
        QCOMPARE(arrows.size(), std::size_t(1));
        QVERIFY(std::abs(arrows[0] - line) <= 2.0);
    }
};

QTEST_MAIN(HelpWindowTest)
#include "help_window_test.moc"

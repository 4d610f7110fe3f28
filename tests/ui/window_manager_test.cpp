// The windows' places under a real window manager, which frames them only once it has mapped
// them (run through with_window_manager.sh; the offscreen platform knows its frames at once).
#include "sweep/sweep.h"
#include "ui/place_beside.h"
#include "ui/u_frmHelp.h"
#include "ui/u_frmMain.h"
#include "ui/u_frmSweep.h"
#include "ui_test_fixture.h"

#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>

using namespace quarvo;
namespace sweep = quarvo::sweep;

namespace {

// A window counts as framed once its outer frame size differs from its client size; until the
// window manager has framed it the two are equal, so tests wait on this before comparing frames.
bool Framed(const QWidget& window) {
    return window.frameGeometry().size() != window.geometry().size();
}

// Within one pixel: centring an odd difference may round either way.
bool Near(QPoint a, QPoint b) {
    return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1;
}

QString Describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Shortest text that reads back as the same double, with "." whatever the locale; 32 characters
// hold any double's shortest form.
std::string Number(double value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// The main window's default crystal measured in reflection, 12.99 to 13.02 MHz.
QString WriteSweep(const QString& path) {
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << "# MHz S RI R 50\n";
    // 3001 points 10 Hz apart: i = 3000 gives 12.99e6 + 30000 Hz = 13.02 MHz, the top of the
    // sweep.
    for (int i = 0; i <= 3000; ++i) {
        const double f = 12.99e6 + 10.0 * i;
        const double w = 2 * std::numbers::pi * f;
        // The series Rm + j(wLm - 1/(wCm)) branch; the next line shunts it with C0 and the one
        // after turns the impedance into a reflection against the 50 ohm reference of the header
        // line.
        const sweep::Complex branch(31.164, w * 29.907e-3 - 1 / (w * 5.0142e-15));
        const sweep::Complex z = 1.0 / (sweep::Complex(0, w * 2.2654e-12) + 1.0 / branch);
        const sweep::Complex s = (z - 50.0) / (z + 50.0);
        out << Number(f / 1e6) << ' ' << Number(s.real()) << ' ' << Number(s.imag()) << '\n';
    }
    return path;
}

} // namespace

// The fixture supplies m_window and its start and finish; every test here begins with the main
// window already framed by init.
class WindowManagerTest : public QObject, public test::MainWindowFixture {
    Q_OBJECT

private:
    // Where the help window's frame belongs: centred over the main window's frame.
    QPoint HelpPlace() const {
        // Integer halving: a 301 pixel frame over an 800 pixel one gives 499 / 2 = 249, which is
        // why results are compared with Near.
        const QRect over = m_window->frameGeometry();
        const QSize own = m_window->frmHelp->frameGeometry().size();
        return {over.left() + (over.width() - own.width()) / 2,
                over.top() + (over.height() - own.height()) / 2};
    }

private slots:
    // Other platforms report frames at once and would pass without testing the late framing, so
    // only xcb runs.
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs X11 with a window manager (with_window_manager.sh)");
    }

    void init() {
        // Tests start only after the window manager has framed the main window, so frame geometry
        // is final before anything is placed from it.
        StartMainWindow();
        QTRY_VERIFY2(Framed(*m_window), "the window manager frames the main window");
    }
    void cleanup() { FinishMainWindow(); }

    void mainWindowCentredByFrame() {
        const QRect work = m_window->screen()->availableGeometry();
        // Retried because the window is placed again once the window manager reports its real
        // margins.
        QTRY_VERIFY2(Near(m_window->frameGeometry().center(), work.center()),
                     qPrintable(Describe(m_window->frameGeometry()) + QStringLiteral(" in ") +
                                Describe(work)));
    }

    void helpCentredOverMainWindowByFrames() {
        // Button1 shows the help window.
        QTest::mouseClick(m_window->Button1, Qt::LeftButton);
        TfrmHelp& help = *m_window->frmHelp;
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        QTRY_VERIFY(Framed(help));
        // Both frames are read again on each retry, since the help window may be placed again
        // after its own framing.
        QTRY_VERIFY2(Near(help.frameGeometry().topLeft(), HelpPlace()),
                     qPrintable(Describe(help.frameGeometry()) + QStringLiteral(" over ") +
                                Describe(m_window->frameGeometry())));

        // The main window's controls stay part of its one native window.
        for (const QWidget* child : m_window->findChildren<QWidget*>())
            if (!child->isWindow())
                QVERIFY2(child->internalWinId() == 0, child->metaObject()->className());
    }

    // Beside the main window by the frames, clear of its results and buttons as far as it goes.
    void sweepBesideMainWindowByFrames() {
        // The directory and the sweep file in it are removed when the test ends.
        QTemporaryDir folder;
        m_window->LoadSweepFiles({WriteSweep(folder.filePath(QStringLiteral("x13.s1p")))});
        TfrmSweep& sweep = *m_window->frmSweep;
        QVERIFY(QTest::qWaitForWindowExposed(&sweep));
        QTRY_VERIFY(Framed(sweep));
        const QRect work = m_window->screen()->availableGeometry();
        // Recomputed on every retry, since the sweep window's frame size and the main window's
        // frame may still change after framing.
        const auto place = [&] {
            const QSize own = sweep.frameGeometry().size();
            return FrameBeside(work, m_window->frameGeometry(), PartsToKeep(*m_window), own, own)
                .topLeft();
        };
        QTRY_VERIFY2(Near(sweep.frameGeometry().topLeft(), place()),
                     qPrintable(Describe(sweep.frameGeometry()) + QStringLiteral(" beside ") +
                                Describe(m_window->frameGeometry())));
        QVERIFY(work.contains(sweep.frameGeometry()));
        // The sweep window must not cover btnS2, taken in global coordinates from the button's own
        // corner and size.
        QVERIFY(!sweep.frameGeometry().intersects(
            QRect(m_window->btnS2->mapToGlobal(QPoint(0, 0)), m_window->btnS2->size())));
    }

    void helpKeepsWhereTheUserLeftIt() {
        QTest::mouseClick(m_window->Button1, Qt::LeftButton);
        TfrmHelp& help = *m_window->frmHelp;
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        QTRY_VERIFY(Near(help.frameGeometry().topLeft(), HelpPlace()));
        // Moved by (-60, 40) from the centred place, far enough to differ from it under Near's one
        // pixel.
        const QPoint moved = help.frameGeometry().topLeft() + QPoint(-60, 40);
        help.move(moved);
        QTRY_COMPARE(help.frameGeometry().topLeft(), moved);
        help.close();
        QTRY_VERIFY(!help.isVisible());

        QTest::mouseClick(m_window->Button1, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        QTRY_VERIFY(Framed(help));
        // Exact, not Near: a second showing must keep the moved place rather than be centred
        // again.
        QCOMPARE(help.frameGeometry().topLeft(), moved);
    }
};

QTEST_MAIN(WindowManagerTest)
#include "window_manager_test.moc"

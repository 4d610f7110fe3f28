// The windows' places under a real window manager, which frames them only once it has mapped
// them (run through with_window_manager.sh; the offscreen platform knows its frames at once).
#include "ui/u_frmHelp.h"
#include "ui/u_frmMain.h"
#include "ui_test_fixture.h"

#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <cstdlib>
#include <memory>

using namespace quarvo;

namespace {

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

} // namespace

class WindowManagerTest : public QObject, public test::MainWindowFixture {
    Q_OBJECT

private:
    // Where the help window's frame belongs: centred over the main window's frame.
    QPoint HelpPlace() const {
        const QRect over = m_window->frameGeometry();
        const QSize own = m_window->frmHelp->frameGeometry().size();
        return {over.left() + (over.width() - own.width()) / 2,
                over.top() + (over.height() - own.height()) / 2};
    }

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs X11 with a window manager (with_window_manager.sh)");
    }

    void init() {
        StartMainWindow();
        QTRY_VERIFY2(Framed(*m_window), "the window manager frames the main window");
    }
    void cleanup() { FinishMainWindow(); }

    void mainWindowCentredByFrame() {
        const QRect work = m_window->screen()->availableGeometry();
        QTRY_VERIFY2(Near(m_window->frameGeometry().center(), work.center()),
                     qPrintable(Describe(m_window->frameGeometry()) + QStringLiteral(" in ") +
                                Describe(work)));
    }

    void helpCentredOverMainWindowByFrames() {
        QTest::mouseClick(m_window->Button1, Qt::LeftButton);
        TfrmHelp& help = *m_window->frmHelp;
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        QTRY_VERIFY(Framed(help));
        QTRY_VERIFY2(Near(help.frameGeometry().topLeft(), HelpPlace()),
                     qPrintable(Describe(help.frameGeometry()) + QStringLiteral(" over ") +
                                Describe(m_window->frameGeometry())));

        // The main window's controls stay part of its one native window.
        for (const QWidget* child : m_window->findChildren<QWidget*>())
            if (!child->isWindow())
                QVERIFY2(child->internalWinId() == 0, child->metaObject()->className());
    }

    void helpKeepsWhereTheUserLeftIt() {
        QTest::mouseClick(m_window->Button1, Qt::LeftButton);
        TfrmHelp& help = *m_window->frmHelp;
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        QTRY_VERIFY(Near(help.frameGeometry().topLeft(), HelpPlace()));
        const QPoint moved = help.frameGeometry().topLeft() + QPoint(-60, 40);
        help.move(moved);
        QTRY_COMPARE(help.frameGeometry().topLeft(), moved);
        help.close();
        QTRY_VERIFY(!help.isVisible());

        QTest::mouseClick(m_window->Button1, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        QTRY_VERIFY(Framed(help));
        QCOMPARE(help.frameGeometry().topLeft(), moved);
    }
};

QTEST_MAIN(WindowManagerTest)
#include "window_manager_test.moc"

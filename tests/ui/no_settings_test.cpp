// The program leaves no settings file behind: the save chooser, opened, cancelled, failing and
// saving, writes nothing into the user's home or configuration folder.
#include "ui/startup.h"
#include "ui/u_frmMain.h"
#include "ui_test_fixture.h"

#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace quarvo;
using test::ModalAnswerer;

namespace {

// The home and configuration folder of the whole test program, empty at its start.
QTemporaryDir* Home = nullptr;

QStringList EverythingIn(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    return found;
}

ModalAnswerer::Answer SaveAs(const QString& path) {
    return [path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        static_cast<QDialog*>(dialog)->accept();
    };
}

} // namespace

class TestNoSettings : public QObject, public test::MainWindowFixture {
    Q_OBJECT

private slots:
    void saveFlowWritesNoSettings() {
        QVERIFY(EverythingIn(Home->path()).isEmpty());
        QTemporaryDir output;
        StartMainWindow();
        ModalAnswerer& answerer = *m_answerer;
        TfrmMain& window = *m_window;

        // Cancelled.
        answerer.Expect([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        QTest::mouseClick(window.btnSaveQuarvo, Qt::LeftButton);
        QCOMPARE(EverythingIn(Home->path()), QStringList());
        // Failed.
        ModalAnswerer::Seen error;
        answerer.Expect(SaveAs(output.filePath(QStringLiteral("missing/quarvo.csv"))));
        answerer.Expect(ModalAnswerer::PressOk(&error));
        QTest::mouseClick(window.btnSaveQuarvo, Qt::LeftButton);
        QVERIFY(error.Text.startsWith(QStringLiteral("Cannot create file")));
        QCOMPARE(EverythingIn(Home->path()), QStringList());
        // Saved, which closes the window.
        ModalAnswerer::Seen saved;
        answerer.Expect(SaveAs(output.filePath(QStringLiteral("quarvo.csv"))));
        answerer.Expect(ModalAnswerer::PressOk(&saved));
        QTest::mouseClick(window.btnSaveQuarvo, Qt::LeftButton);
        QCOMPARE(saved.Text, QStringLiteral("File saved to Export folder"));
        QVERIFY(!window.isVisible());
        FinishMainWindow();
        QCOMPARE(EverythingIn(Home->path()), QStringList());
    }

    // A chooser the program may open elsewhere is covered as well: the settings are kept from
    // every one of them, not only from the save chooser.
    void anyChooserWritesNoSettings() {
        {
            QFileDialog chooser;
            chooser.setHistory({Home->path()});
            chooser.setDirectory(Home->path());
            chooser.show();
            QVERIFY(QTest::qWaitForWindowExposed(&chooser));
            chooser.reject();
        }
        QCOMPARE(EverythingIn(Home->path()), QStringList());
    }
};

int main(int argc, char* argv[]) {
    // Before Qt looks either up.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    Home = &home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    SetUpApplication();
    TestNoSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "no_settings_test.moc"

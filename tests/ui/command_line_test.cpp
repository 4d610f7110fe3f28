// quarvo [FILE...]: files loaded at start as Ctrl+O loads them, --help, --version and usage
// errors. The options are checked on the program itself, run without a display; the files on
// the main window that the program's start builds, offscreen.
#include "sweep_test_files.h"
#include "ui/command_line.h"
#include "ui/errorbox.h"
#include "ui/u_frmMain.h"
#include "ui/u_frmSweep.h"
#include "ui/widgets/numio2.h"
#include "ui_test_fixture.h"

#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace quarvo;
using test::ModalAnswerer;

// MainWindowFixture provides m_window, m_answerer, StartMainWindow and FinishMainWindow, so this
// class only has to write the sweep files and pick, for each row, between running the built
// program and starting the window in this process.
class TestCommandLine : public QObject, public test::MainWindowFixture {
    Q_OBJECT

private:
    // Each test function gets a new folder, created in init and destroyed in cleanup. The files a
    // row names therefore exist under fixed names, and nothing one row loads or fails to load
    // carries over to the next.
    std::unique_ptr<QTemporaryDir> m_folder;

private slots:
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        // The rows name exactly these three files. narrow.s1p comes from its own writer, while
        // x10m.s1p and wide.s1p are written from the same kX10m data. missing.s1p and -x.s1p are
        // never written, so loading them has to fail.
        test::WriteSweep(m_folder->filePath("x10m.s1p"), test::kX10m);
        test::WriteNarrowSweep(m_folder->filePath("narrow.s1p"), test::kX10m);
        test::WriteSweep(m_folder->filePath("wide.s1p"), test::kX10m);
    }

    void cleanup() {
        // Only rows that run call StartMainWindow. Rows that end at once with an exit status never
        // build a window, so there is nothing to finish.
        if (m_window)
            FinishMainWindow();
        // The folder is dropped only after the window that may have loaded files from it has been
        // finished.
        m_folder.reset();
    }

    // Arguments not starting with "-" name files in the test's folder. A program that ends at
    // once gives its exit status and what it printed (standard output, or standard error for a
    // usage error); one that runs (-1) shows the loaded files in the Sweep window, or the error.
    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::newRow("one file") << QStringList{"x10m.s1p"} << -1 << "x10m.s1p";
        QTest::newRow("two files")
            << QStringList{"narrow.s1p", "wide.s1p"} << -1 << "narrow.s1p, wide.s1p";
        // The window shows the load failure in a critical box. The test looks only for the text
        // after the seven-character "error: " prefix, here the file name, inside that box's text.
        QTest::newRow("a missing file") << QStringList{"missing.s1p"} << -1 << "error: missing.s1p";
        // After "--" every argument counts as a file, so "-x.s1p" is resolved into the test
        // folder. It is never written there, so it must fail to load like any other missing file.
        QTest::newRow("a file named like an option, after --")
            << QStringList{"--", "-x.s1p"} << -1 << "error: -x.s1p";
        // The expected help text is the program's own kCommandLineHelp, built from its bytes and
        // length. A change to the help text therefore needs no change here.
        QTest::newRow("--help") << QStringList{"--help"} << 0
                                << QString::fromUtf8(kCommandLineHelp.data(),
                                                     qsizetype(kCommandLineHelp.size()));
        // QUARVO_VERSION is a string literal, pasted between "quarvo " and the line break at
        // compile time.
        QTest::newRow("--version")
            << QStringList{"--version"} << 0 << "quarvo " QUARVO_VERSION "\n";
        // The file before the unknown option does not make the program run: the usage error wins,
        // with status 2 and the message on standard error.
        QTest::newRow("unknown option") << QStringList{"x10m.s1p", "--frobnicate"} << 2
                                        << "quarvo: unknown option '--frobnicate'\n"
                                           "Try 'quarvo --help' for more information.\n";
    }
    // Every row is parsed in this process first. Rows with an exit status also run the built
    // program, and rows that run load their files into a main window started here.
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QStringList resolved;
        bool optionsEnded = false;
        for (const QString& argument : arguments) {
            // The file test reads optionsEnded before it is updated, so "--" itself stays an
            // option and only the arguments after it become files. For {"--", "-x.s1p"}: "--" is
            // kept as typed, then "-x.s1p" becomes the folder's path.
            const bool file = optionsEnded || !argument.startsWith(u'-');
            optionsEnded = optionsEnded || argument == QStringLiteral("--");
            resolved.append(file ? m_folder->filePath(argument) : argument);
        }
        // argv[0] is the program name, as a C main receives it. bytes must stay alive while argv,
        // whose entries point into it, is in use.
        std::vector<QByteArray> bytes{"quarvo"};
        for (const QString& argument : resolved)
            bytes.push_back(argument.toLocal8Bit());
        std::vector<const char*> argv;
        for (const QByteArray& b : bytes)
            argv.push_back(b.constData());
        // The parser gets exactly the argument vector the program would get from its own main.
        const TCommandLine command = ParseCommandLine(int(argv.size()), argv.data());

        if (exitCode >= 0) {
            // A row that ends at once must already be told apart by the parser; only then is the
            // program itself run.
            QVERIFY(command.Action != TCommandLine::TAction::Run);
            // Without a display: it ends before looking for one.
            QProcess program;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // QT_QPA_PLATFORM goes as well, so a platform setting inherited from this test's
            // environment cannot give the program a way to start without a display.
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                environment.remove(QString::fromLatin1(name));
            program.setProcessEnvironment(environment);
            // The program receives the resolved paths; QProcess supplies argv[0] itself.
            program.start(QStringLiteral(QUARVO_PROGRAM), resolved);
            // The wait is at most 10 seconds. A program that kept running, for example one that
            // waited for a display, fails here.
            QVERIFY(program.waitForFinished(10000));
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), exitCode);
            const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
            const QString err = QString::fromLocal8Bit(program.readAllStandardError());
            // Status 2 means a usage error: the text must be on standard error and standard output
            // empty. For 0, as with --help, the two streams swap roles.
            QCOMPARE(exitCode == 2 ? err : out, output);
            QCOMPARE(exitCode == 2 ? out : err, QString());
            return;
        }

        // The remaining rows must parse to Run, with the files handed on as the parser returned
        // them.
        QCOMPARE(command.Action, TCommandLine::TAction::Run);
        QStringList files;
        for (const std::string& file : command.Files)
            files.append(QString::fromLocal8Bit(file.c_str()));
        // Failing rows are recognised by the "error: " prefix of their expected output.
        const bool fails = output.startsWith(QStringLiteral("error: "));
        ModalAnswerer::Seen seen;
        bool windowUp = false;
        StartMainWindow(TfrmMain::TSecondaryWindows::AfterFirstPaint, [&](TfrmMain& window) {
            window.LoadSweepFilesAtStart(files);
            // An error box is expected only for failing rows; successful loads must open no modal
            // at all.
            if (fails)
                m_answerer->Expect([&](QWidget* box) {
                    // Recorded while the error box is open: the main window is already visible and
                    // its help window exists. So the error appears over a started window, after
                    // the secondary windows were built.
                    windowUp = m_window->isVisible() && m_window->frmHelp != nullptr;
                    ModalAnswerer::PressOk (&seen)(box);
                });
        });
        if (fails) {
            QTRY_VERIFY(m_answerer->AllAnswered());
            QVERIFY2(seen.Text.contains(output.mid(7)), qPrintable(seen.Text));
            QCOMPARE(seen.Icon, QMessageBox::Critical);
            QVERIFY(windowUp);
            // After a failed load the fLow box is empty, not the start-up default shown in an
            // ordinary start.
            QCOMPARE(m_window->niofLow->Text(), QString());
            return;
        }
        // The load completes through events after the start, so the test waits until the Sweep
        // window exists and holds a sweep.
        QTRY_VERIFY(m_window->frmSweep != nullptr && m_window->frmSweep->HasSweep());
        TfrmSweep* sweep = m_window->frmSweep;
        // The label lists the file names only, joined by ", " in argument order: "narrow.s1p,
        // wide.s1p".
        QCOMPARE(sweep->lblFiles->text(), output);
        QVERIFY(sweep->isVisible());
        QVERIFY(sweep->Analysis().Points.Ok());
        // The boxes as Ctrl+O fills them: every point, with nine decimals.
        const TMeasuringPoints points = sweep->Analysis().Points.MeasuringPoints();
        // The boxes must hold the sweep's measuring points formatted with a full stop, whatever
        // the locale.
        QCOMPARE(m_window->niofLow->Text(),
                 QString::fromStdString(FormatFixed(points.fLow, 9, ".")));
        QCOMPARE(m_window->niofa->Text(), QString::fromStdString(FormatFixed(points.fa, 9, ".")));
    }
};

// QTEST_MAIN creates the application and runs every slot, once per data row.
QTEST_MAIN(TestCommandLine)
#include "command_line_test.moc"

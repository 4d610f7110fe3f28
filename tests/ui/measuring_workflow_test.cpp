// From a sweep file to a logged row as a user measuring many crystals goes: the points of a
// crystal loaded before never reach the log, and the fitted circuit can be logged as Calculate
// logs its results. Offscreen, on synthetic crystals written as Touchstone files.
#include "calc/regional.h"
#include "log/samplelog.h"
#include "sweep/fit_row.h"
#include "sweep_test_files.h"
#include "tests/support/environment.h"
#include "ui/errorbox.h"
#include "ui/u_frmMain.h"
#include "ui/u_frmSweep.h"
#include "ui/widgets/numio2.h"
#include "ui_test_fixture.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>

using namespace quarvo;
using test::ModalAnswerer;

class TestMeasuringWorkflow : public QObject, public test::MainWindowFixture {
    Q_OBJECT

private:
    // A fresh folder for each test row, made in init and dropped in cleanup; Path, and so every
    // sweep file a test writes, is only valid between the two.
    std::unique_ptr<QTemporaryDir> m_folder;

    QString Path(const QString& name) const { return m_folder->filePath(name); }

    // Collects the texts of the five boxes niofLow, niofHi, nioRs0, niofs and niofa, in that
    // order; an empty text marks a value that was not found, so QStringList(5, QString()) means
    // all five were cleared.
    QStringList BoxTexts() const {
        QStringList texts;
        for (const TNumIO2* box : {m_window->niofLow, m_window->niofHi, m_window->nioRs0,
                                   m_window->niofs, m_window->niofa})
            texts.append(box->Text());
        return texts;
    }

    // The log's whole text, whose rows end in "\r\n", which is what the tests count and compare.
    QString LogText() const { return QString::fromStdString(m_window->SampleLog().Text()); }

    // A 20 ohm resistor in series with 10 pF: no resonance, so no points and no fit.
    QString WriteResistor() const {
        const QString path = Path(QStringLiteral("resistor.s1p"));
        // Binary mode keeps each "\n" as written, so the file has the same line ends on every
        // platform.
        std::ofstream out(path.toStdString(), std::ios::binary);
        out << "# MHz Z RI R 50\n";
        // 201 points from 9.99 to 10.02 MHz in steps of 0.00015 MHz; at 10 MHz the reactance is
        // -1/(2π·1e7·1e-11) ≈ -1591.5 ohm against a steady 20 ohm, with no zero crossing to find.
        for (int i = 0; i <= 200; ++i) {
            const double f = 9.99 + 0.03 * i / 200;
            out << test::synthetic::Text(f) << " 20 "
                << test::synthetic::Text(-1 / (2 * std::numbers::pi * f * 1e6 * 1e-11)) << '\n';
        }
        return path;
    }

    // Loads a sweep whose points are all found: no box opens.
    void LoadGood(const QString& path) {
        // A QVERIFY failing in this helper returns only from the helper; QtTest still records the
        // failure, and the calling test goes on.
        m_window->LoadSweepFiles({path});
        QVERIFY(m_window->frmSweep->Analysis().Points.Ok());
        QVERIFY(!BoxTexts().contains(QString()));
    }

    // Loads a sweep that shows the error box, pressed away.
    void LoadWithError(const QString& path, QString* message = nullptr) {
        // The answer is queued before loading because the box is modal and opens inside
        // LoadSweepFiles, which would otherwise block.
        ModalAnswerer::Seen seen;
        m_answerer->Expect(ModalAnswerer::PressOk(&seen));
        m_window->LoadSweepFiles({path});
        QVERIFY(m_answerer->AllAnswered());
        QCOMPARE(seen.Icon, QMessageBox::Critical);
        if (message != nullptr)
            *message = seen.Text;
    }

private slots:
    // QtTest runs init before each test function and each data row, so every row starts with its
    // own folder and main window.
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        StartMainWindow();
    }

    void cleanup() {
        // The window is finished first, then its folder is removed.
        FinishMainWindow();
        m_folder.reset();
    }

    // A good sweep logged, then one whose points can't all be had: Calculate logs nothing.
    void stalePointsAreNeverLogged_data() {
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        QTest::newRow("a crystal above 70.7 ohm") << "lossy.s1p"
                                                  << "70.7";
        QTest::newRow("a file that can't be read") << "bad.s1p"
                                                   << "bad.s1p:2:";
    }
    void stalePointsAreNeverLogged() {
        QFETCH(QString, second);
        QFETCH(QString, message);
        LoadGood(test::WriteSweep(Path("x10m.s1p"), test::kX10m));
        QTest::mouseClick(m_window->btnS2, Qt::LeftButton);
        const QString logged = LogText();
        // One Calculate leaves exactly two "\r\n" in the log; that text is kept to show the later
        // Calculate adds nothing.
        QCOMPARE(logged.count(QStringLiteral("\r\n")), 2);

        if (second == QStringLiteral("bad.s1p")) {
            std::ofstream(Path(second).toStdString(), std::ios::binary)
                << "# MHz S RI R 50\n10 x 0\n";
        } else {
            test::WriteSweep(Path(second), test::kLossy);
        }
        QString shown;
        LoadWithError(Path(second), &shown);
        QVERIFY2(shown.contains(message), qPrintable(shown));
        // A failed load empties all five boxes, so the earlier crystal's values are gone before
        // Calculate can use them.
        QCOMPARE(BoxTexts(), QStringList(5, QString()));
        if (second == QStringLiteral("lossy.s1p")) {
            // The Sweep window holds the new crystal, so it can say what is missing.
            const sweep::SweepAnalysis& analysis = m_window->frmSweep->Analysis();
            QCOMPARE(analysis.Sweeps.front().Name, second.toStdString());
            QVERIFY(!analysis.Points.Ok());
            QVERIFY(m_window->frmSweep->isVisible());
        }

        ModalAnswerer::Seen fault;
        // With the boxes empty, Calculate shows a box instead of logging, so its answer is queued
        // before the click.
        m_answerer->Expect(ModalAnswerer::PressOk(&fault));
        QTest::mouseClick(m_window->btnS2, Qt::LeftButton);
        QCOMPARE(fault.Text, QStringLiteral("Invalid floating point operation."));
        QCOMPARE(LogText(), logged);
        // The sample number went from 1 to 2 with the first logged row and stays there because
        // nothing more was logged.
        QCOMPARE(m_window->numSampleNo->Text(), QStringLiteral("2"));
    }

    // One row from the fit, built and appended as Calculate's, under both separators; the Sweep
    // window's button, its Alt+A and the groups' menu all do it.
    void addFitToLog_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("sampleNo");
        QTest::addColumn<QString>("next");
        QTest::newRow("menu, full stop") << "x10m.s1p"
                                         << "menu" << QByteArray("en_US.UTF-8") << "1"
                                         << "2";
        QTest::newRow("button, decimal comma") << "x10m.s1p"
                                               << "button" << QByteArray("de_DE.UTF-8") << "007"
                                               << "8";
        QTest::newRow("Alt+A, above 70.7 ohm") << "lossy.s1p"
                                               << "Alt+A" << QByteArray("en_US.UTF-8") << "999"
                                               << "1000";
    }
    void addFitToLog() {
        QFETCH(QString, file);
        QFETCH(QString, trigger);
        QFETCH(QByteArray, locale);
        QFETCH(QString, sampleNo);
        QFETCH(QString, next);
        // pinned holds the locale until the function returns, so UserDecimalSeparator gives "."
        // for en_US and "," for de_DE throughout.
        const auto pinned = test::PinLocale(locale.constData());
        // The lossy crystal still raises the error box for its points, yet its fit is checked as
        // Ok below, so logging the fit does not need the points.
        if (file == QStringLiteral("lossy.s1p"))
            LoadWithError(test::WriteSweep(Path(file), test::kLossy));
        else
            LoadGood(test::WriteSweep(Path(file), test::kX10m));
        TfrmSweep* sweep = m_window->frmSweep;
        QVERIFY(sweep->Analysis().Fit.Ok());
        m_window->numSampleNo->SetNioText(sampleNo);
        const QString before = LogText();

        if (trigger == QStringLiteral("menu")) {
            QVERIFY(m_window->actAddFitToLog->isEnabled());
            QVERIFY(m_window->pumMeasuringPoints->actions().contains(m_window->actAddFitToLog));
            m_window->actAddFitToLog->trigger();
        } else if (trigger == QStringLiteral("button")) {
            QCOMPARE(sweep->btnAddFitToLog->text(), QStringLiteral("&Add fit to log"));
            QTest::mouseClick(sweep->btnAddFitToLog, Qt::LeftButton);
        } else {
            // Alt+A reaches the Sweep window's button only once that window is active, so the test
            // waits for it before sending the key.
            sweep->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(sweep));
            QTest::keyClick(sweep, Qt::Key_A, Qt::AltModifier);
        }

        // The expected row is built with the same FormatSampleRow and separator as the program, so
        // the comparison is exact under either locale.
        const std::string row = FormatSampleRow(
            sampleNo.toStdString(), sweep::FittedMotionalParameters(sweep->Analysis().Fit),
            UserDecimalSeparator());
        // QTRY_COMPARE polls while events are processed, as the row may be appended after the
        // trigger returns.
        QTRY_COMPARE(LogText(), before + QString::fromStdString(row) + QStringLiteral("\r\n"));
        // The memo shows the same text as the log, with "\n" in place of "\r\n".
        QCOMPARE(m_window->memQuarvo->toPlainText(),
                 QString(LogText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QCOMPARE(m_window->numSampleNo->Text(), next);
        // The fit's own values: its Lm, not the four-point one.
        const QString separator = QString::fromStdString(UserDecimalSeparator());
        // Fields are split on ',' when the decimal mark is '.', and on ';' when it is ','; section
        // 4 is the fifth field, so an Lm of 0.0123456 must read 12.346 or 12,346.
        const QString fields = QString::fromStdString(row).section(
            separator == QStringLiteral(".") ? u',' : u';', 4, 4);
        QCOMPARE(fields, QString::fromStdString(FormatFixed(sweep->Analysis().Fit.Lm * 1e3, 3,
                                                            UserDecimalSeparator())));
    }

    // With nothing loaded the action is disabled, so its handler is called directly; the resistor
    // row yields a sweep with no fit.
    void addFitToLogRefused_data() {
        QTest::addColumn<bool>("loadResistor");
        QTest::newRow("no sweep loaded") << false;
        QTest::newRow("no fit") << true;
    }
    void addFitToLogRefused() {
        QFETCH(bool, loadResistor);
        QString expected = QStringLiteral("No sweep loaded: load one with Ctrl+O.");
        if (loadResistor) {
            LoadWithError(WriteResistor());
            const sweep::CircuitFit& fit = m_window->frmSweep->Analysis().Fit;
            QVERIFY(!fit.Ok());
            // ErrorBoxText turns the prefix and the fit's own Error into the text the box is
            // expected to show.
            expected = ErrorBoxText(QStringLiteral("No fitted circuit to add to the log: ") +
                                    QString::fromStdString(fit.Error));
        } else {
            QVERIFY(!m_window->actAddFitToLog->isEnabled());
        }
        const QString before = LogText();
        ModalAnswerer::Seen seen;
        m_answerer->Expect(ModalAnswerer::PressOk(&seen));
        if (loadResistor)
            QTest::mouseClick(m_window->frmSweep->btnAddFitToLog, Qt::LeftButton);
        else
            m_window->actAddFitToLogExecute();
        // QTRY_VERIFY waits for the queued answer to be used, since the box may open only after
        // the click returns.
        QTRY_VERIFY(m_answerer->AllAnswered());
        QCOMPARE(seen.Text, expected);
        QCOMPARE(seen.Icon, QMessageBox::Critical);
        QCOMPARE(LogText(), before);
        // A refused add leaves the sample number at its starting "1".
        QCOMPARE(m_window->numSampleNo->Text(), QStringLiteral("1"));
    }
};

// QTEST_MAIN supplies main, creates the application and runs every private slot, each one between
// init and cleanup.
QTEST_MAIN(TestMeasuringWorkflow)
#include "measuring_workflow_test.moc"

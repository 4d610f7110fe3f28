// The Measure window against an analyser simulated on a pseudo-terminal, as a user measuring a
// lot of crystals goes: each crystal saved as a sweep named by "Ref #", loaded as Ctrl+O loads
// it and, when asked, logged as "Add fit to log" logs it; a failing device, Cancel and the end of
// the program leave the log and the folder as they were. Offscreen.
#include "acquire/measure.h"
#include "calc/regional.h"
#include "log/samplelog.h"
#include "sweep/fit_row.h"
#include "tests/acquire/simulated_device.h"
#include "ui/u_frmMain.h"
#include "ui/u_frmMeasure.h"
#include "ui/u_frmSweep.h"
#include "ui/widgets/numio2.h"
#include "ui_test_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace quarvo;
using acquire::simulated::Device;
using test::ModalAnswerer;

namespace {

// Drives the Measure window end to end against a simulated analyser, one slot per way a user gets
// through it. Each test builds a Device from InFixture (with Slow where it has to be stopped
// midway), opens the window through OpenMeasure, points it at a fresh temporary folder and presses
// Measure, then checks the folder's files, the sample log text, the Sample No box, the Sweep
// window and the device's own state. init makes the folder before the main window starts, and
// cleanup finishes the main window before the folder goes, so each slot begins with an empty
// folder and a new main window. Modal boxes are answered by m_answerer, which a slot primes with
// Expect before the action that raises them.
const sweep::synthetic::Crystal kCrystal = sweep::synthetic::Crystal::Make(10e6, 12.0, 16.887, 4.1);
// The fits below are held to this frequency: fs within a millionth of it, and the main window's fs
// box within 1e-5 of it in megahertz.
const double kFs = kCrystal.Branches[0].MotionalFrequency();

// Series picks the series-through fixture, anything else reflection; ohm and delay default to 50
// and 0, the values most data rows also type into the window so the sweep reads back as it was
// made.
acquire::simulated::Setup InFixture(bool series, double ohm = 50, double delay = 0) {
    return {.Crystal = kCrystal,
            .fixture = series ? sweep::Fixture::Series : sweep::Fixture::Reflection,
            .SeriesOhm = ohm,
            .DelaySeconds = delay,
            .NoiseRms = 1e-3,
            .Seed = 3};
}

// Slow enough that a measurement can be stopped midway: some 50 ms a sweep once narrowed.
acquire::simulated::Habits Slow() {
    acquire::simulated::Habits habits;
    // Only the time per point is changed; the rest keeps the simulator's defaults.
    habits.PointMs = 0.05;
    return habits;
}

// Matches by prefix, so "bandwidth " finds the command whatever value followed it; the command
// list is fetched afresh on each call, which lets QTRY loops poll it.
bool Sent(const Device& device, const QString& command) {
    const std::vector<std::string> commands = device.Commands();
    return std::any_of(commands.begin(), commands.end(), [&command](const std::string& sent) {
        return QString::fromStdString(sent).startsWith(command);
    });
}

} // namespace

// Each slot's Device lives on its stack, so the simulated port exists only for that slot; m_window
// and m_answerer come from MainWindowFixture.
class TestMeasureWindow : public QObject, public test::MainWindowFixture {
    Q_OBJECT

private:
    // Held by pointer so init can make a new temporary folder for every slot and cleanup can
    // remove it with whatever was saved in it.
    std::unique_ptr<QTemporaryDir> m_folder;

    // The whole log as one string, so a slot can compare it before and after and see exactly what
    // was appended.
    QString LogText() const { return QString::fromStdString(m_window->SampleLog().Text()); }
    // Files only, without subfolders, in QDir's default name order; namesTheSweepsByRefNumber
    // sorts its expected list to match.
    QStringList Files() const { return QDir(m_folder->path()).entryList(QDir::Files); }

    // Ctrl+M on the main window, then the device and the crystal's frequency typed in.
    TfrmMeasure& OpenMeasure(const QString& device, bool series = false) {
        // Sent as a key press so the shortcut itself is exercised; the window pointer is read only
        // afterwards because it may not exist before the first Ctrl+M.
        QTest::keyClick(m_window.get(), Qt::Key_M, Qt::ControlModifier);
        TfrmMeasure* measure = m_window->frmMeasure;
        // A reference can't be returned for a missing window, so the whole run stops here.
        if (measure == nullptr)
            qFatal("Ctrl+M opened no Measure window");
        measure->cbDevice->setEditText(device);
        measure->edtFrequency->setText(QStringLiteral("10e6"));
        (series ? measure->rbSeries : measure->rbReflection)->click();
        return *measure;
    }

    // Presses Measure and waits until the device is let go.
    static void MeasureAndWait(TfrmMeasure& measure) {
        QTest::mouseClick(measure.btnMeasure, Qt::LeftButton);
        // Busy covers the whole measurement, device hand-back included; 20 s leaves room for a
        // full sweep.
        QTRY_VERIFY_WITH_TIMEOUT(!measure.Busy(), 20000);
    }

private slots:
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        // The folder exists before the main window starts, so no slot sees a half-made fixture.
        StartMainWindow();
    }

    void cleanup() {
        // The main window goes before the folder, so anything it still writes lands in a folder
        // that exists.
        FinishMainWindow();
        m_folder.reset();
    }

    void opensFromTheKeyAndTheMenu() {
        // The action belongs to the Measuring points menu and carries Ctrl+M, so both routes open
        // the same window.
        QVERIFY(m_window->pumMeasuringPoints->actions().contains(m_window->actMeasure));
        QCOMPARE(m_window->actMeasure->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
        m_window->actMeasure->trigger();
        TfrmMeasure* measure = m_window->frmMeasure;
        QVERIFY(measure != nullptr);
        QTRY_VERIFY(measure->isVisible());
        QVERIFY(!measure->isModal());
        QVERIFY(measure->btnMeasure->isDefault());
        QVERIFY(measure->btnMeasure->isEnabled());
        // Idle, only Measure is live; the series resistance box is live only in the series-through
        // fixture.
        QVERIFY(!measure->btnCancel->isEnabled());
        QVERIFY(!measure->edtSeriesOhm->isEnabled());
        measure->rbSeries->click();
        QVERIFY(measure->edtSeriesOhm->isEnabled());
        // Closed and opened again, it is the same window with what was typed.
        measure->edtFrequency->setText(QStringLiteral("12e6"));
        measure->close();
        QTest::keyClick(m_window.get(), Qt::Key_M, Qt::ControlModifier);
        // The same pointer shows the window is kept and reshown, which is why the 12e6 typed
        // before closing survives.
        QCOMPARE(m_window->frmMeasure, measure);
        QTRY_VERIFY(measure->isVisible());
        QCOMPARE(measure->edtFrequency->text(), QStringLiteral("12e6"));
    }

    // One crystal in each fixture, logged or not: the sweep file named by "Ref #", loaded as
    // Ctrl+O loads it with the fixture's resistance and delay, and the row "Add fit to log" gives
    // for it.
    void measuresSavesLoadsAndLogs_data() {
        QTest::addColumn<bool>("series");
        QTest::addColumn<QString>("ohm");
        QTest::addColumn<QString>("delay");
        QTest::addColumn<bool>("addToLog");
        QTest::addColumn<QString>("sampleNo");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("next");
        // Columns: fixture, resistance, delay, whether to log, Sample No before, file expected,
        // Sample No after; logged rows advance the number (7 to 8), unlogged rows leave it (7
        // stays 7); .s1p is reflection, .s2p series-through.
        QTest::newRow("reflection, logged") << false << "50"
                                            << "0" << true << "7"
                                            << "7.s1p"
                                            << "8";
        QTest::newRow("series-through, logged") << true << "50"
                                                << "0" << true << "12"
                                                << "12.s2p"
                                                << "13";
        QTest::newRow("series-through 12.5 ohm, delayed, logged") << true << "12.5"
                                                                  << "1.5e-10" << true << "4"
                                                                  << "4.s2p"
                                                                  << "5";
        QTest::newRow("reflection, delayed, not logged") << false << "50"
                                                         << "1.5e-10" << false << "7"
                                                         << "7.s1p"
                                                         << "7";
        QTest::newRow("series-through, not logged") << true << "50"
                                                    << "0" << false << "3"
                                                    << "3.s2p"
                                                    << "3";
    }
    void measuresSavesLoadsAndLogs() {
        QFETCH(bool, series);
        QFETCH(QString, ohm);
        QFETCH(QString, delay);
        QFETCH(bool, addToLog);
        QFETCH(QString, sampleNo);
        QFETCH(QString, file);
        QFETCH(QString, next);
        // The simulator gets the same resistance and delay that are typed into the window below,
        // so the saved sweep and its reading agree.
        Device device(InFixture(series, ohm.toDouble(), delay.toDouble()));
        m_window->numSampleNo->SetNioText(sampleNo);
        TfrmMeasure& measure = OpenMeasure(QString::fromStdString(device.Path()), series);
        measure.SetSweepFolder(m_folder->path());
        measure.chkAddToLog->setChecked(addToLog);
        measure.edtSeriesOhm->setText(ohm);
        measure.edtDelay->setText(delay);
        const QString before = LogText();

        // Enter in the frequency box presses Measure.
        measure.edtFrequency->setFocus();
        // Return in the frequency box must reach the default button, Measure.
        QTest::keyClick(measure.edtFrequency, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!measure.Busy(), 20000);

        // Exactly one file, named from Sample No and the fixture's extension.
        QCOMPARE(Files(), QStringList{file});
        // The saved file must begin with the program's header and the device path it was measured
        // on.
        std::ifstream saved(QDir(m_folder->path()).filePath(file).toStdString(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(saved)), {});
        QVERIFY(
            text.starts_with("! Quarvo measurement of one crystal\n! Device: " + device.Path()));
        // Loaded as Ctrl+O loads it: the Sweep window holds the file, the boxes its points.
        TfrmSweep* sweep = m_window->frmSweep;
        QVERIFY(sweep != nullptr);
        QCOMPARE(QString::fromStdString(sweep->Analysis().Sweeps.front().Name), file);
        QCOMPARE(sweep->Analysis().Sweeps.front().fixture,
                 series ? sweep::Fixture::Series : sweep::Fixture::Reflection);
        // Read as measured: with the fixture's resistance and the delay.
        QCOMPARE(sweep->nioDelay->Text(),
                 delay == QStringLiteral("0") ? QStringLiteral("0") : QStringLiteral("150"));
        if (series)
            QCOMPARE(sweep->nioSeriesOhm->Text(), ohm);
        const sweep::CircuitFit& fit = sweep->Analysis().Fit;
        QVERIFY2(fit.Ok(), fit.Error.c_str());
        // fs within a millionth and Rm within 2 percent of the crystal's own values, despite the
        // 1e-3 noise.
        QVERIFY(std::abs(fit.fs - kFs) < 1e-6 * kFs);
        QVERIFY2(std::abs(fit.Rm - kCrystal.Branches[0].Rm) < 0.02 * kCrystal.Branches[0].Rm,
                 qPrintable(QString::number(fit.Rm)));
        QVERIFY(!m_window->niofs->Text().isEmpty());
        // The main window's fs is in megahertz; 1e-5 of a megahertz is 10 Hz.
        QVERIFY(std::abs(m_window->niofs->GetNioValue() - kFs * 1e-6) < 1e-5);
        // A finished measurement leaves the progress bar full and the status naming the saved
        // file.
        QCOMPARE(measure.pbMeasure->value(), measure.pbMeasure->maximum());
        QVERIFY2(measure.lblStatus->text().startsWith(QStringLiteral("Saved ") + file),
                 qPrintable(measure.lblStatus->text()));

        // Built the way the log writes a row, with the user's decimal separator, so the comparison
        // is character for character; log lines end in CRLF.
        const std::string row = FormatSampleRow(
            sampleNo.toStdString(), sweep::FittedMotionalParameters(fit), UserDecimalSeparator());
        QCOMPARE(LogText(),
                 addToLog ? before + QString::fromStdString(row) + QStringLiteral("\r\n") : before);
        QCOMPARE(m_window->numSampleNo->Text(), next);
        // "Add fit to log" itself appends the same row for the same sweep.
        const QString measured = LogText();
        // Measure advanced Sample No when it logged, so it is set back to get the identical row
        // from "Add fit to log".
        m_window->numSampleNo->SetNioText(sampleNo);
        m_window->actAddFitToLog->trigger();
        QCOMPARE(LogText(), measured + QString::fromStdString(row) + QStringLiteral("\r\n"));
        // The analyser is left as it was found.
        QCOMPARE(device.BandwidthCount(), 0);
        QVERIFY(!device.Paused());
        // Ready for the next crystal.
        QVERIFY(measure.btnMeasure->isEnabled());
        QVERIFY(!measure.btnCancel->isEnabled());
    }

    // Named by "Ref #", with "-2", "-3"... where the name is taken, "crystal" without a number;
    // a file that was there stays as it was.
    void namesTheSweepsByRefNumber() {
        Device device(InFixture(false));
        TfrmMeasure& measure = OpenMeasure(QString::fromStdString(device.Path()));
        measure.SetSweepFolder(m_folder->path());
        measure.chkAddToLog->setChecked(false);
        const QString taken = QDir(m_folder->path()).filePath(QStringLiteral("5.s1p"));
        // A file already holding the name 5.s1p, with text that is not a sweep, to force the next
        // free name.
        std::ofstream(taken.toStdString(), std::ios::binary) << "not a sweep\n";

        const struct {
            const char* SampleNo;
            const char* File;
        } steps[] = {
            {"5", "5-2.s1p"}, {"5", "5-3.s1p"}, {"", "crystal.s1p"}, {"", "crystal-2.s1p"}};
        QStringList expected{QStringLiteral("5.s1p")};
        for (const auto& step : steps) {
            m_window->numSampleNo->SetNioText(QString::fromLatin1(step.SampleNo));
            MeasureAndWait(measure);
            expected.append(QString::fromLatin1(step.File));
            // Sorted so the list matches Files' name order after each new file.
            std::sort(expected.begin(), expected.end());
            QCOMPARE(Files(), expected);
            // The newest file is also the one loaded into the Sweep window.
            QCOMPARE(QString::fromStdString(m_window->frmSweep->Analysis().Sweeps.front().Name),
                     QString::fromLatin1(step.File));
        }
        std::ifstream kept(taken.toStdString(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(kept)), {});
        // The file that was there before is never overwritten.
        QCOMPARE(text, std::string("not a sweep\n"));
    }

    // Without a folder, the first Measure asks for one; cancelled, nothing is measured.
    void asksForTheFolderFirst_data() {
        QTest::addColumn<bool>("choose");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void asksForTheFolderFirst() {
        QFETCH(bool, choose);
        Device device(InFixture(false));
        TfrmMeasure& measure = OpenMeasure(QString::fromStdString(device.Path()));
        // No folder has been set, so Measure must ask for one first.
        QVERIFY(measure.SweepFolder().isEmpty());
        const QString folder = m_folder->path();
        // Any box other than the folder chooser, or the chooser when the row cancels, is closed
        // unanswered.
        m_answerer->Expect([folder, choose](QWidget* modal) {
            auto* chooser = qobject_cast<QFileDialog*>(modal);
            if (chooser == nullptr || !choose) {
                modal->close();
                return;
            }
            chooser->setDirectory(folder);
            static_cast<QDialog*>(chooser)->accept();
        });
        MeasureAndWait(measure);
        // The folder chooser was really shown and answered.
        QVERIFY(m_answerer->AllAnswered());
        if (choose) {
            QCOMPARE(measure.SweepFolder(), folder);
            // Sample No starts at 1, so the first sweep is 1.s1p.
            QCOMPARE(Files(), QStringList{QStringLiteral("1.s1p")});
        } else {
            QVERIFY(measure.SweepFolder().isEmpty());
            // A cancelled chooser means not a single command reaches the device.
            QVERIFY(device.Commands().empty());
            QVERIFY2(measure.lblStatus->text().contains(QStringLiteral("need a folder")),
                     qPrintable(measure.lblStatus->text()));
        }
    }

    // What the window can't use is said before the device is touched.
    void refusesWhatItCantUse_data() {
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<bool>("series");
        QTest::addColumn<QString>("ohm");
        QTest::addColumn<QString>("delay");
        QTest::addColumn<QString>("message");
        // Each row breaks one field; the message names the field, echoes what was typed and gives
        // an example.
        QTest::newRow("no frequency")
            << "" << false << "50"
            << "0"
            << "No nominal frequency: type it in hertz, such as 10e6 or 10000000.";
        QTest::newRow("words") << "ten MHz" << false << "50"
                               << "0"
                               << "The nominal frequency \"ten MHz\" is not a number of hertz "
                                  "from 2500 up, such as 10e6 or 10000000.";
        // 2000 Hz is refused because the nominal frequency must be 2500 Hz or more.
        QTest::newRow("too low for a search") << "2000" << false << "50"
                                              << "0"
                                              << "The nominal frequency \"2000\" is not a "
                                                 "number of hertz from 2500 up, such as 10e6 or "
                                                 "10000000.";
        QTest::newRow("no resistance") << "10e6" << true << "0"
                                       << "0"
                                       << "The series resistance \"0\" is not a number of ohms "
                                          "above 0, such as 50 or 12.5.";
        QTest::newRow("a delay in words") << "10e6" << false << "50"
                                          << "short"
                                          << "The delay \"short\" is not a number of seconds, "
                                             "such as 0 or 1.5e-10.";
    }
    void refusesWhatItCantUse() {
        QFETCH(QString, frequency);
        QFETCH(bool, series);
        QFETCH(QString, ohm);
        QFETCH(QString, delay);
        QFETCH(QString, message);
        Device device(InFixture(series));
        TfrmMeasure& measure = OpenMeasure(QString::fromStdString(device.Path()), series);
        measure.SetSweepFolder(m_folder->path());
        measure.edtFrequency->setText(frequency);
        measure.edtSeriesOhm->setText(ohm);
        measure.edtDelay->setText(delay);
        // Seen records the box's text and icon for the checks below.
        ModalAnswerer::Seen seen;
        m_answerer->Expect(ModalAnswerer::PressOk(&seen));
        QTest::mouseClick(measure.btnMeasure, Qt::LeftButton);
        QTRY_VERIFY(m_answerer->AllAnswered());
        QCOMPARE(seen.Text, message);
        QCOMPARE(seen.Icon, QMessageBox::Critical);
        QVERIFY(!measure.Busy());
        // Refused input touches neither the device nor the folder.
        QVERIFY(device.Commands().empty());
        QVERIFY(Files().isEmpty());
    }

    // A failing device: the standard error box, the device first; nothing saved, loaded or
    // logged.
    void failuresLeaveEverythingAsItWas_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("hangUpAfterLines");
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("message");
        // Columns: device path (empty means the simulator's), lines after which the simulator
        // hangs up, nominal frequency, and the part of the message expected after the path.
        QTest::newRow("missing device") << "/nonexistent/ttyACM9" << -1 << "10e6"
                                        << "/nonexistent/ttyACM9: cannot open it: No such file or "
                                           "directory.";
        QTest::newRow("unplugged mid-sweep") << "" << 250 << "10e6"
                                             << ": the device hung up (its port closed)";
        // 12e6 against the 10 MHz crystal: the search spans 12 MHz plus or minus 24 kHz, 0.2
        // percent, and finds nothing.
        QTest::newRow("no crystal there") << "" << -1 << "12e6"
                                          << ": no resonance between 11.976000 MHz and "
                                             "12.024000 MHz";
    }
    void failuresLeaveEverythingAsItWas() {
        QFETCH(QString, device);
        QFETCH(int, hangUpAfterLines);
        QFETCH(QString, frequency);
        QFETCH(QString, message);
        Device simulated(InFixture(false), {}, {.HangUpAfterLines = hangUpAfterLines});
        // The missing-device row uses its own path; the others use the simulator's.
        const QString path = device.isEmpty() ? QString::fromStdString(simulated.Path()) : device;
        TfrmMeasure& measure = OpenMeasure(path);
        measure.SetSweepFolder(m_folder->path());
        measure.chkAddToLog->setChecked(true);
        measure.edtFrequency->setText(frequency);
        const QString before = LogText();
        ModalAnswerer::Seen seen;
        m_answerer->Expect(ModalAnswerer::PressOk(&seen));
        MeasureAndWait(measure);
        QTRY_VERIFY(m_answerer->AllAnswered());
        QCOMPARE(seen.Icon, QMessageBox::Critical);
        // Every error message starts with the device path and ": ", then the cause.
        QVERIFY2(seen.Text.startsWith(path + QStringLiteral(": ")), qPrintable(seen.Text));
        QVERIFY2(seen.Text.contains(message), qPrintable(seen.Text));
        QVERIFY(Files().isEmpty());
        QCOMPARE(LogText(), before);
        // A failure leaves Sample No at its starting 1 even with logging on.
        QCOMPARE(m_window->numSampleNo->Text(), QStringLiteral("1"));
        // The Sweep window may not exist at all, or exists without a sweep.
        QVERIFY(m_window->frmSweep == nullptr || !m_window->frmSweep->HasSweep());
        // The progress bar goes back to zero and Measure is live again.
        QCOMPARE(measure.pbMeasure->value(), 0);
        QVERIFY(measure.btnMeasure->isEnabled());
    }

    // Cancel, Escape or the close button mid-sweep: the window is ready again at once, the device
    // is put back within a second, nothing is saved or logged, and the next crystal measures.
    void cancelStopsAtOnce_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "Cancel";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("closed") << "closed";
    }
    void cancelStopsAtOnce() {
        QFETCH(QString, how);
        Device device(InFixture(false), Slow());
        TfrmMeasure& measure = OpenMeasure(QString::fromStdString(device.Path()));
        measure.SetSweepFolder(m_folder->path());
        measure.chkAddToLog->setChecked(true);
        const QString before = LogText();
        QTest::mouseClick(measure.btnMeasure, Qt::LeftButton);
        QVERIFY(measure.Busy());
        QVERIFY(!measure.btnMeasure->isEnabled());
        QVERIFY(measure.btnCancel->isEnabled());
        // Mid-sweep: the IF bandwidth narrowed, the sweeps around fs begun.
        QTRY_VERIFY_WITH_TIMEOUT(Sent(device, QStringLiteral("bandwidth ")), 10000);
        QVERIFY(measure.Busy());
        QTRY_VERIFY(measure.pbMeasure->value() > 0);

        QElapsedTimer stopping;
        stopping.start();
        if (how == QStringLiteral("Cancel"))
            QTest::mouseClick(measure.btnCancel, Qt::LeftButton);
        else if (how == QStringLiteral("Escape"))
            QTest::keyClick(&measure, Qt::Key_Escape);
        else
            measure.close();
        // Checked straight after stopping, before Busy clears: the buttons and status change at
        // once while the worker may still be putting the device back.
        QVERIFY(measure.btnMeasure->isEnabled());
        QVERIFY(!measure.btnCancel->isEnabled());
        QCOMPARE(measure.lblStatus->text(),
                 QStringLiteral("Cancelled: nothing was saved or logged."));
        // The device must be free within a second of the stop.
        QTRY_VERIFY_WITH_TIMEOUT(!measure.Busy(), 1000);
        QVERIFY(stopping.elapsed() < 1000);
        QCOMPARE(device.BandwidthCount(), 0);
        QVERIFY(!device.Paused());
        QVERIFY(Files().isEmpty());
        QCOMPARE(LogText(), before);
        QCOMPARE(m_window->numSampleNo->Text(), QStringLiteral("1"));
        QCOMPARE(measure.lblStatus->text(),
                 QStringLiteral("Cancelled: nothing was saved or logged."));

        // Escape and the close button hide the window, so Ctrl+M brings it back; Cancel leaves it
        // open.
        if (how != QStringLiteral("Cancel"))
            QTest::keyClick(m_window.get(), Qt::Key_M, Qt::ControlModifier);
        MeasureAndWait(measure);
        QCOMPARE(Files(), QStringList{QStringLiteral("1.s1p")});
        // Logging is on, so this measurement advances Sample No to 2.
        QCOMPARE(m_window->numSampleNo->Text(), QStringLiteral("2"));
    }

    // Measure pressed again while the cancelled sweep is still being put back: it starts once
    // the device is free.
    void measureAgainRightAfterCancel() {
        Device device(InFixture(false), Slow());
        TfrmMeasure& measure = OpenMeasure(QString::fromStdString(device.Path()));
        measure.SetSweepFolder(m_folder->path());
        QTest::mouseClick(measure.btnMeasure, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Sent(device, QStringLiteral("bandwidth ")), 10000);
        QTest::mouseClick(measure.btnCancel, Qt::LeftButton);
        // Pressed while the cancelled sweep may still hold the device; the new measurement must
        // wait for it rather than fail.
        QTest::mouseClick(measure.btnMeasure, Qt::LeftButton);
        // Waits on the status text, not Busy, because Busy may clear between the two measurements.
        QTRY_VERIFY_WITH_TIMEOUT(measure.lblStatus->text().startsWith(QStringLiteral("Saved ")),
                                 20000);
        QVERIFY(!measure.Busy());
        QCOMPARE(Files(), QStringList{QStringLiteral("1.s1p")});
    }

    // The program ending mid-sweep waits for the worker, well within a second, and saves
    // nothing.
    void exitMidSweep() {
        Device device(InFixture(false), Slow());
        TfrmMeasure& measure = OpenMeasure(QString::fromStdString(device.Path()));
        measure.SetSweepFolder(m_folder->path());
        measure.chkAddToLog->setChecked(true);
        QTest::mouseClick(measure.btnMeasure, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Sent(device, QStringLiteral("bandwidth ")), 10000);
        // Closing the main window mid-sweep; its destruction below is what must wait for the
        // worker.
        QTest::mouseClick(m_window->btnClose, Qt::LeftButton);
        QElapsedTimer ending;
        ending.start();
        // Timed across the destruction alone: the worker must stop within a second.
        m_window.reset();
        QVERIFY(ending.elapsed() < 1000);
        // A short pause so any late write would have reached the folder before it is checked.
        QTest::qWait(50);
        QVERIFY(Files().isEmpty());
    }
};

QTEST_MAIN(TestMeasureWindow)
#include "measure_window_test.moc"

// Sweep files into the main window (Ctrl+O, dropping, the groups' menu) and the Sweep window,
// driven as a user drives them, offscreen, on synthetic crystals written as Touchstone files.
#include "tests/support/environment.h"
#include "tests/sweep/synthetic_crystal.h"
#include "ui/place_beside.h"
#include "ui/u_frmMain.h"
#include "ui/u_frmSweep.h"
#include "ui/widgets/numio2.h"
#include "ui/widgets/numlab.h"
#include "ui/widgets/rchart.h"
#include "ui_test_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <charconv>
#include <cmath>
#include <complex>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <random>

using namespace quarvo;
using test::ModalAnswerer;

namespace {

using Complex = std::complex<double>;

using sweep::synthetic::Crystal;
using sweep::synthetic::ExactPoints;

// The main branch's R, L and C and C0, in SI units.
Crystal MakeCrystal(double Rm, double Lm, double Cm, double C0) {
    // The nested braces build a Crystal whose branch list holds a single branch {Rm, Lm, Cm},
    // followed by the shunt C0. Every use of Branches[0] below reads this one branch.
    return {{{Rm, Lm, Cm}}, C0};
}

// The main window's default crystal, and one whose Rm is too large for points 1 and 3.
const Crystal kDefaultCrystal = MakeCrystal(31.164, 29.907e-3, 5.0142e-15, 2.2654e-12);
// Only Rm differs from the default crystal, so the lossy crystal resonates where the default one
// does. With f = 1/(2π√(LmCm)), 29.907 mH and 5.0142 fF give about 12.9966 MHz. That is why the
// sweeps below run from 12.99 to 13.02 MHz.
const Crystal kLossyCrystal = MakeCrystal(90, 29.907e-3, 5.0142e-15, 2.2654e-12);
// A 32.768 kHz tuning fork and a 100 MHz overtone crystal.
const Crystal kTuningFork = MakeCrystal(35000, 7863.559, 3e-15, 1.3e-12);
// By the same formula, 8.443432 mH and 0.3 fF give 100 MHz. The fork above, with 7863.559 H and 3
// fF, gives about 32768 Hz. The unit tests below expect mH and aF for the first, and H and fF for
// the second.
const Crystal kOvertone = MakeCrystal(40, 8.443432e-3, 3e-16, 3.5e-12);

// The four points and Rs0 are taken from the circuit itself, not from a sweep, so they are what
// the window should find. Frequencies are in Hz, while the boxes show MHz.
ExactPoints ExactPointsOf(const Crystal& c) {
    return sweep::synthetic::FindExactPoints(c);
}

// A version 1 file: S11 for a one-port file; the crystal in series between the ports for a
// two-port file, where it sees `sideOhm` on each side. `delay` is a one-way cable delay on each
// port, in seconds.
QString WriteSweep(const QString& path, const Crystal& c, double fromHz, double toHz, int points,
                   double sideOhm = 50, double delay = 0) {
    // The Measurement carries the fixture, the resistance seen on each side and the cable delay.
    // It is handed both to Measure, which computes the data, and to Touchstone, which writes the
    // header.
    sweep::synthetic::Measurement m;
    // The fixture depends on the extension alone. Any ".s2p" name, such as "pi.s2p", gets the
    // series fixture with `sideOhm`; every other name is written as a reflection.
    m.fixture =
        path.endsWith(QStringLiteral(".s2p")) ? sweep::Fixture::Series : sweep::Fixture::Reflection;
    m.FixtureOhm = sideOhm;
    m.DelaySeconds = delay;
    // The stream is a temporary, so it is destroyed and the file closed at the end of this
    // statement. The file is therefore complete on disk before the path is returned and loaded.
    std::ofstream(path.toStdString(), std::ios::binary) << sweep::synthetic::Touchstone(
        sweep::synthetic::Measure(c, sweep::synthetic::Uniform(fromHz, toHz, points), m), m);
    // The path is returned so that callers can pass the result straight to LoadSweepFiles, Drop or
    // Standalone.
    return path;
}

// TNumIO2 boxes are compared through their shown text, so that formatting (decimals, emptiness) is
// checked, not just the value.
QString BoxText(const TNumIO2* box) {
    return box->Text();
}

// Straight to the chart: the offscreen platform gives a moved pointer to whichever window it
// takes for the top one, and the Sweep window lies over the main window.
void MoveMouse(QWidget* chart, QPoint at, Qt::MouseButtons held = Qt::NoButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The button that causes a move is always Qt::NoButton; buttons held during a drag go in the
    // buttons state. The global position is derived from the chart, so the event stays consistent
    // wherever the window lies.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), chart->mapToGlobal(QPointF(at)), Qt::NoButton,
                     held, modifiers);
    // sendEvent delivers synchronously. The chart has handled the move, and any readout has been
    // updated, by the time this returns.
    QApplication::sendEvent(chart, &move);
}

// A single press or release, used by Drag.
void Button(QWidget* chart, QEvent::Type type, Qt::MouseButton button, QPoint at,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // A press reports its own button as held. A release reports no buttons held, since the button
    // has just gone up.
    QMouseEvent event(type, QPointF(at), chart->mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton,
                      modifiers);
    QApplication::sendEvent(chart, &event);
}

// A drag from one pixel to another with a button held.
void Drag(QWidget* chart, Qt::MouseButton button, QPoint from, QPoint to,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The press starts the gesture at `from`. The chart decides between rectangle, pan or click
    // from what follows.
    Button(chart, QEvent::MouseButtonPress, button, from, modifiers);
    // There are two moves, halfway and then at the target, so the chart sees motion with the
    // button held before the release. The modifiers go with every event, because Shift-panning
    // reads them.
    MoveMouse(chart, (from + to) / 2, button, modifiers);
    MoveMouse(chart, to, button, modifiers);
    Button(chart, QEvent::MouseButtonRelease, button, to, modifiers);
}

// Positive notches are wheel-up and negative ones wheel-down.
void Wheel(QWidget* chart, QPoint at, int notches,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Each notch is 120 units of angle delta, the standard step of one mouse-wheel notch in
    // eighths of a degree. Two notches thus send 240. The pixel delta is left empty so that only
    // the angle counts.
    QWheelEvent wheel(QPointF(at), chart->mapToGlobal(QPointF(at)), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &wheel);
}

// The position of `view` in kChartViews. The tests pass it to cbView->setCurrentIndex, so they
// rely on the combo box listing the views in kChartViews' order. A view absent from the list would
// give kChartViews.size().
int ViewIndex(sweep::ChartView view) {
    return static_cast<int>(std::find(sweep::kChartViews.begin(), sweep::kChartViews.end(), view) -
                            sweep::kChartViews.begin());
}

// The texts of the chart's markers above the plotting area.
QStringList MarkerTexts(const TRChart* chart) {
    // The markers are read in the chart's own order, so the comparison with "(1)".."(4)" also
    // checks their sequence.
    QStringList texts;
    for (const TrcXMarker& marker : chart->XMarkers())
        texts.append(marker.Text);
    return texts;
}

} // namespace

// Each test slot runs between init and cleanup, getting a fresh temporary folder and a fresh main
// window from MainWindowFixture. The fixture also supplies m_window and m_answerer, which answers
// modal dialogs.
class TestSweepWindow : public QObject, public test::MainWindowFixture {
    Q_OBJECT

private:
    // This is created anew in init and released in cleanup only after the main window has
    // finished. Files written through Path therefore last for exactly one test.
    std::unique_ptr<QTemporaryDir> m_folder;

    // Files go into this test's own temporary folder, so the names such as "crystal.s1p" can
    // repeat across tests without clashing.
    QString Path(const QString& name) const { return m_folder->filePath(name); }

    // 4001 points over 30 kHz are 7.5 Hz apart. The default name "crystal.s1p" is what several
    // tests expect in labels, titles and the copied table.
    QString OneSweep(const Crystal& c = kDefaultCrystal, const QString& name = "crystal.s1p") {
        // About 90 points across the +-45 degree band and 20 across the parallel resonance.
        return WriteSweep(Path(name), c, 12.99e6, 13.02e6, 4001);
    }

    // Five texts in a fixed order: low, high, Rs0, fs and fa. An emptied set compares equal to
    // QStringList(5, QString()).
    QStringList BoxTexts() const {
        QStringList texts;
        for (const TNumIO2* box : {m_window->niofLow, m_window->niofHi, m_window->nioRs0,
                                   m_window->niofs, m_window->niofa})
            texts.append(BoxText(box));
        return texts;
    }

    // Nothing was calculated: the results are all zero and the log holds only its header.
    void CheckNothingCalculated() {
        // The Rm label shows six decimals of zero and nlFreq one decimal, as they read before any
        // Calculate.
        QCOMPARE(m_window->numLabRm->DisplayText(), QStringLiteral("0.000000"));
        QCOMPARE(m_window->nlFreq->DisplayText(), QStringLiteral("0.0"));
        // Besides the shown labels, the stored result is checked too, so a calculation that left
        // the labels stale would still be caught.
        QCOMPARE(m_window->Results().Cm, 0.0);
        // The log holds only the header line, so no sample was appended.
        QCOMPARE(m_window->memQuarvo->toPlainText(),
                 QStringLiteral("Sample #;fs;Rm;Cm;Lm;Q;fa;C0\n"));
        // The sample number stays at 1, so loading did not advance it as a logged calculation
        // would.
        QCOMPARE(m_window->numSampleNo->Text(), QStringLiteral("1"));
    }

    // `exact` comes from ExactPointsOf, and `frequencyTolerance` is in Hz. Frequencies must be
    // shown in MHz with exactly nine decimals, which is 1 mHz resolution, and Rs0 in ohms with six
    // decimals.
    void CheckBoxesHold(const ExactPoints& exact, double frequencyTolerance) {
        // "^\d+\.\d{9}$" accepts, for example, "12.996612345" and rejects a leading minus sign,
        // exponents or eight decimals.
        const QRegularExpression nineDecimals(QStringLiteral("^\\d+\\.\\d{9}$"));
        const QRegularExpression sixDecimals(QStringLiteral("^\\d+\\.\\d{6}$"));
        // Each frequency box is paired with the exact value it should hold. Rs0 is checked
        // separately, since it is in ohms.
        const std::pair<TNumIO2*, double> frequencies[] = {{m_window->niofLow, exact.fLow},
                                                           {m_window->niofHi, exact.fHi},
                                                           {m_window->niofs, exact.fs},
                                                           {m_window->niofa, exact.fa}};
        for (const auto& [box, hz] : frequencies) {
            QVERIFY2(nineDecimals.match(box->Text()).hasMatch(), qPrintable(box->Text()));
            // The box holds MHz, so it is scaled by 1e6 before being compared with the exact value
            // in Hz. On failure the message shows both in MHz.
            QVERIFY2(std::abs(box->GetNioValue() * 1e6 - hz) < frequencyTolerance,
                     qPrintable(box->Text() + QStringLiteral(" against ") +
                                QString::number(hz / 1e6, 'f', 9)));
        }
        QVERIFY2(sixDecimals.match(m_window->nioRs0->Text()).hasMatch(),
                 qPrintable(m_window->nioRs0->Text()));
        // Rs0 is allowed 0.01 ohm, against about 31.2 ohm for the default crystal.
        QVERIFY(std::abs(m_window->nioRs0->GetNioValue() - exact.Rs0) < 0.01);
    }

    // Sends drag-enter and then drop, as Qt does for a real drop. A widget that rejects the enter
    // would not be offered the drop, so acceptance is checked first.
    void Drop(QWidget* target, const QStringList& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        mime.setUrls(urls);
        // The centre of the target's rectangle, in its own coordinates, which is where drag and
        // drop events are positioned.
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());
    }

    // A Sweep window of the main window on its own, loaded without the main window's boxes, so
    // that a sweep without all four points opens no box.
    TfrmSweep* Standalone(const QStringList& paths) {
        // This window is parented to the main window but not stored in m_window->frmSweep. Its
        // points therefore reach no box of the main window.
        auto* sweep = new TfrmSweep(m_window.get());
        std::vector<std::string> files;
        for (const QString& path : paths)
            files.push_back(path.toStdString());
        // Load takes standard strings, so each QString path is converted first.
        sweep->Load(files);
        sweep->ShowSweep();
        // A window that is never exposed only warns. The tests go on, since their checks are on
        // the window's state rather than on its pixels.
        if (!QTest::qWaitForWindowExposed(sweep))
            qWarning("the Sweep window was not exposed");
        return sweep;
    }

    // The main window's results and buttons in screen coordinates, its frame moved by `by`.
    std::vector<QRect> KeepRects(QPoint by) const {
        // PartsToKeep gives the main window's results and buttons in screen coordinates for its
        // present place. Translating by `by` gives them for a frame moved by that offset.
        std::vector<QRect> keep = PartsToKeep(*m_window);
        for (QRect& part : keep)
            part.translate(by);
        return keep;
    }

    // Chart items of one class.
    std::vector<TrcChartItem> Items(int classNumber, TrcItemKind kind) const {
        std::vector<TrcChartItem> items;
        const TRChart* chart = m_window->frmSweep->rcSweep;
        // Every item is scanned in drawing order, so the returned items keep that order, which
        // sweepWindowMarksThePointsAndReadsOut relies on.
        for (int i = 0; i < chart->NumItems(); ++i) {
            const TrcChartItem item = chart->GetItemParams(i);
            if (item.ClassNumber == classNumber && item.Kind == kind)
                items.push_back(item);
        }
        return items;
    }

private slots:
    // The folder is made before the window, so a failing QVERIFY stops the test before any window
    // exists.
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        StartMainWindow();
    }

    // The main window goes first and the folder after it, so the window is gone before its files
    // are removed.
    void cleanup() {
        FinishMainWindow();
        m_folder.reset();
    }

    // Loading a file only fills the measuring-point boxes and shows the Sweep window; results stay
    // untouched until Calculate.
    void loadFillsTheBoxesAndCalculatesNothing() {
        const QString file = OneSweep();
        // Sample number 1 is set so that CheckNothingCalculated's expectation of "1" proves the
        // load did not advance it.
        m_window->numSampleNo->SetNioText(QStringLiteral("1"));
        m_window->LoadSweepFiles({file});
        // Within 2 Hz of the exact points, finer than the 7.5 Hz spacing of OneSweep's samples.
        CheckBoxesHold(ExactPointsOf(kDefaultCrystal), 2.0);
        CheckNothingCalculated();
        // The main window keeps its size when the Sweep window opens beside it.
        QCOMPARE(m_window->size(), QSize(476, 543));
        QVERIFY(m_window->frmSweep != nullptr);
        QVERIFY(m_window->frmSweep->isVisible());
        QCOMPARE(m_window->frmSweep->parentWidget(), m_window.get());
        QVERIFY(m_window->actShowSweep->isEnabled());

        // Calculate then reads the boxes as typed.
        const QStringList texts = BoxTexts();
        // btnS2 is the Calculate button. Clicking it uses the boxes' values and must leave their
        // texts as they were.
        QTest::mouseClick(m_window->btnS2, Qt::LeftButton);
        // The computed Rm must lie near the crystal's 31.164 ohm.
        QVERIFY(m_window->Results().Rm > 31 && m_window->Results().Rm < 31.3);
        QCOMPARE(BoxTexts(), texts);
    }

    // Ctrl+O opens Qt's own file dialog, which takes existing files only and offers sweep files or
    // all files.
    void ctrlOOpensTheChooserForOneOrTwoFiles() {
        const QString file = OneSweep();
        QStringList filters;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        bool native = true;
        // The answerer runs this when the next modal appears. It records the dialog's settings
        // before choosing the file, so they can be checked after the dialog has gone.
        m_answerer->Expect([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog != nullptr);
            filters = dialog->nameFilters();
            mode = dialog->fileMode();
            native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            dialog->selectFile(file);
            // The cast calls accept through QDialog's public interface. Being virtual, it still
            // runs the file dialog's own accept.
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);
        // QTRY retries until the modal has been answered, as the dialog opens from the key press's
        // event handling.
        QTRY_VERIFY(m_answerer->AllAnswered());
        // ExistingFiles allows selecting several files, matching the one- or two-file loads.
        QCOMPARE(mode, QFileDialog::ExistingFiles);
        // The test requires Qt's own dialog rather than the platform's.
        QVERIFY(!native);
        QCOMPARE(filters.size(), 2);
        // The first filter names both Touchstone extensions; the second, "(*)", accepts any file.
        QVERIFY(filters[0].contains(QStringLiteral("*.s1p")) &&
                filters[0].contains(QStringLiteral("*.s2p")));
        QVERIFY(filters[1].contains(QStringLiteral("(*)")));
        CheckBoxesHold(ExactPointsOf(kDefaultCrystal), 2.0);

        // Cancelled, nothing changes.
        const QStringList texts = BoxTexts();
        // Reject stands for Cancel. The box texts from the previous load must survive it.
        m_answerer->Expect([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        // Triggering the action directly shows that the menu's action and Ctrl+O open the same
        // chooser.
        m_window->actLoadSweep->trigger();
        QCOMPARE(BoxTexts(), texts);
    }

    void groupMenuOffersLoadAndShow() {
        // Both measuring-point group boxes must pop up the same menu.
        for (QGroupBox* group : {m_window->GroupBox1, m_window->GroupBox2}) {
            // A mouse context-menu event at (150, 8) in group coordinates, sent straight to the
            // group as a right-click would.
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(150, 8),
                                    group->mapToGlobal(QPoint(150, 8)));
            QApplication::sendEvent(group, &event);
            QMenu* menu = m_window->pumMeasuringPoints;
            // The menu pops up from the event's handling, so the check waits until it is visible.
            QTRY_VERIFY(menu->isVisible());
            QCOMPARE(menu->actions().size(), 4);
            QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Load sweep file\u2026"));
            QCOMPARE(menu->actions()[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
            QCOMPARE(menu->actions()[1]->text(), QStringLiteral("Show sweep"));
            QCOMPARE(menu->actions()[2]->text(), QStringLiteral("Add fit to log"));
            QCOMPARE(menu->actions()[3]->text(), QStringLiteral("Measure with the analyser\u2026"));
            QCOMPARE(menu->actions()[3]->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
            // Show sweep and Add fit to log need a loaded sweep, and nothing has been loaded in
            // this test.
            QVERIFY(!menu->actions()[1]->isEnabled()); // nothing loaded yet
            QVERIFY(!menu->actions()[2]->isEnabled());
            // Hiding the menu lets the next group's check see it become visible anew.
            menu->hide();
        }
    }

    // Two sweeps of one crystal, narrow and wide, dropped on the window or on one of its boxes.
    void dropTwoSweeps_data() {
        // An empty "on" means the main window itself, "box" the low-frequency box's editor and
        // "memo" the stored-samples log.
        QTest::addColumn<QString>("on");
        QTest::newRow("on the window") << QString();
        QTest::newRow("on a measuring-point box") << QStringLiteral("box");
        QTest::newRow("on the stored samples") << QStringLiteral("memo");
    }
    // The narrow sweep spans 1.2 kHz in 401 points, 3 Hz apart. The wide one spans 30 kHz in 3001
    // points, 10 Hz apart.
    void dropTwoSweeps() {
        QFETCH(QString, on);
        const QString narrow =
            WriteSweep(Path("narrow.s1p"), kDefaultCrystal, 12.9960e6, 12.9972e6, 401);
        const QString wide = WriteSweep(Path("wide.s1p"), kDefaultCrystal, 12.99e6, 13.02e6, 3001);
        QWidget* target = m_window.get();
        // A drop on any of these targets must reach the same loading path.
        if (on == QStringLiteral("box"))
            target = m_window->niofLow->Box();
        else if (on == QStringLiteral("memo"))
            target = m_window->memQuarvo->viewport();
        Drop(target, {narrow, wide});
        // 5 Hz is allowed here, against 2 Hz for a single sweep.
        CheckBoxesHold(ExactPointsOf(kDefaultCrystal), 5.0);
        CheckNothingCalculated();
        // Both sweeps stay in the analysis, and the label joins their names with ", " in the order
        // dropped.
        QCOMPARE(m_window->frmSweep->Analysis().Sweeps.size(), std::size_t(2));
        QCOMPARE(m_window->frmSweep->lblFiles->text(), QStringLiteral("narrow.s1p, wide.s1p"));
    }

    // The boxes are emptied: they held the points of no crystal or of the one loaded before.
    void badFileShowsTheErrorAndEmptiesTheBoxes_data() {
        // `content` is the file's text, and `where` is ":line:" as the error message should show
        // it after the file name.
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("where");
        QTest::newRow("not a number") << "# MHz S RI R 50\n1 0.5 0.1\n2 x 0.1\n3 0.5 0.1\n"
                                      << ":3:";
        QTest::newRow("frequencies falling") << "# MHz S RI R 50\n1 0.5 0.1\n3 0.5 0.1\n"
                                                "2 0.5 0.1\n"
                                             << ":4:";
    }
    void badFileShowsTheErrorAndEmptiesTheBoxes() {
        QFETCH(QString, content);
        QFETCH(QString, where);
        // The content is written as is, to test the reader, instead of being generated by
        // WriteSweep.
        QFile file(Path("bad.s1p"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content.toUtf8());
        file.close();
        const QStringList empty(5, QString());
        // `seen` receives the message box's text and icon when the answerer presses OK.
        ModalAnswerer::Seen seen;
        m_answerer->Expect(ModalAnswerer::PressOk(&seen));
        m_window->LoadSweepFiles({file.fileName()});
        QVERIFY2(seen.Text.contains(QStringLiteral("bad.s1p") + where), qPrintable(seen.Text));
        QCOMPARE(seen.Icon, QMessageBox::Critical);
        // Even boxes that held nothing before must end empty, not keep stale or partial values.
        QCOMPARE(BoxTexts(), empty);
        // After a failed first load the Sweep window may not exist at all. If it does exist, it
        // must hold no sweep.
        QVERIFY(m_window->frmSweep == nullptr || !m_window->frmSweep->HasSweep());
        QVERIFY(!m_window->actShowSweep->isEnabled());
        CheckNothingCalculated();

        // A later bad file leaves a loaded sweep shown as it was.
        m_window->LoadSweepFiles({OneSweep()});
        m_answerer->Expect(ModalAnswerer::PressOk(&seen));
        // The bad file empties the boxes again, while the Sweep window keeps "crystal.s1p" as its
        // shown file.
        m_window->LoadSweepFiles({file.fileName()});
        QCOMPARE(BoxTexts(), empty);
        QCOMPARE(m_window->frmSweep->lblFiles->text(), QStringLiteral("crystal.s1p"));
    }

    // Three paths are refused with a message box, and the boxes keep the earlier load.
    void moreThanTwoFilesAreRefused() {
        const QString file = OneSweep();
        const QStringList texts = BoxTexts();
        ModalAnswerer::Seen seen;
        m_answerer->Expect(ModalAnswerer::PressOk(&seen));
        // The same file three times: the count alone decides, not whether the files differ.
        Drop(m_window.get(), {file, file, file});
        QCOMPARE(seen.Text, QStringLiteral("Load one sweep file, or two sweeps of one crystal."));
        QCOMPARE(BoxTexts(), texts);
    }

    // Rm above 70.7 ohm: no points 1 and 3. The sweep stays loaded and shown with the message,
    // and the boxes are empty.
    void lossyCrystalStaysShownWithTheError() {
        // The error box is answered with OK. The sweep stays loaded and shown, though the four
        // points are not found.
        ModalAnswerer::Seen seen;
        m_answerer->Expect(ModalAnswerer::PressOk(&seen));
        m_window->LoadSweepFiles({OneSweep(kLossyCrystal, "lossy.s1p")});
        // The message names the 70.7 ohm limit that the lossy crystal's 90 ohm exceeds.
        QVERIFY2(seen.Text.contains(QStringLiteral("70.7")), qPrintable(seen.Text));
        QCOMPARE(BoxTexts(), QStringList(5, QString()));
        CheckNothingCalculated();
        TfrmSweep* sweep = m_window->frmSweep;
        QVERIFY(sweep->isVisible());
        QVERIFY(sweep->HasSweep());
        QVERIFY(m_window->actShowSweep->isEnabled());
        QVERIFY(sweep->lblPoints->text().contains(QStringLiteral("70.7")));
        // The message points to the fit, which still holds and gets its table, without
        // four-point values; the note on the four-point fs has nothing to speak of.
        QVERIFY(sweep->lblPoints->text().contains(QStringLiteral("The fitted circuit below")));
        // On failure the fit's error text is printed, to show why the table is hidden.
        QVERIFY2(sweep->tblFit->isVisibleTo(sweep), qPrintable(sweep->lblFitError->text()));
        // Row 0 is Rm, and column 3 is the four-point column, shown as "-" when no four points
        // were found.
        QCOMPARE(sweep->tblFit->item(0, 3)->text(), QStringLiteral("-"));
        QVERIFY(sweep->lblFitNote->text().contains(QStringLiteral("No four-point results")));
        QVERIFY(!sweep->lblFitNote->text().contains(QStringLiteral("centre frequency")));
        // Column 1 is the fit, which must find the lossy crystal's 90 ohm within 0.1 ohm.
        QVERIFY(std::abs(sweep->tblFit->item(0, 1)->text().toDouble() - 90) < 0.1);
    }

    // Every message in the window is a sentence: a capital first and a full stop last.
    void messagesAreSentences() {
        // The lossy crystal is used so that lblPoints holds its error and note lines.
        ModalAnswerer::Seen seen;
        m_answerer->Expect(ModalAnswerer::PressOk(&seen));
        m_window->LoadSweepFiles({OneSweep(kLossyCrystal, "lossy.s1p")});
        TfrmSweep* sweep = m_window->frmSweep;
        // lblPoints separates its sentences with "<br>", and lblFitNote with newlines. Each piece
        // is checked as one sentence.
        QStringList texts = sweep->lblPoints->text().split(QStringLiteral("<br>"));
        texts.append(sweep->lblFitNote->text().split(u'\n'));
        texts.append(sweep->lblVerdict->text());
        for (QString text : texts) {
            // HTML tags are stripped, so that a sentence in bold still starts with its first
            // letter.
            text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
            QVERIFY2(text.front().isUpper() && text.endsWith(u'.'), qPrintable(text));
        }
    }

    // The sweep opens on the analyser view, with crosses and numbered markers at the four points
    // and a readout under the pointer.
    void sweepWindowMarksThePointsAndReadsOut() {
        m_window->LoadSweepFiles({OneSweep()});
        TfrmSweep* sweep = m_window->frmSweep;
        QVERIFY(QTest::qWaitForWindowExposed(sweep));
        QVERIFY(sweep->windowTitle().startsWith(QStringLiteral("Sweep")));
        QCOMPARE(sweep->View(), sweep::ChartView::Analyser);
        // Points[0] to Points[3] are the measuring points (1) to (4), in that order.
        const auto& points = sweep->Analysis().Points.Points;

        // Crosses on R, X and phase at each point, and the numbers (1) to (4) above the plot.
        const auto marks = Items(20, tkMarkAt);
        // Three crosses for each of the four points: 3 × 4 = 12.
        QCOMPARE(marks.size(), std::size_t(12));
        const TRChart* chart = sweep->rcSweep;
        QCOMPARE(MarkerTexts(chart), QStringList({"(1)", "(2)", "(3)", "(4)"}));
        for (int k = 0; k < 4; ++k) {
            // Each marker stands exactly at its point's frequency.
            QCOMPARE(chart->XMarkers()[k].x, points[k].Frequency);
            // Each point's crosses come in the order R, X, phase, so point k's crosses are items
            // 3k, 3k+1 and 3k+2.
            QCOMPARE(marks[3 * k].y, points[k].R);
            QCOMPARE(marks[3 * k + 1].y, points[k].X);
            // The phase cross is plotted on axis 1, the phase scale whose minimum is checked as
            // -180 below.
            QCOMPARE(marks[3 * k + 2].Axis, 1);
            // Points (1) and (3) lie at -45 and +45 degrees. For k = 1 and 3 the expected value is
            // the cross's own y, so only the axis is checked there.
            QVERIFY(std::abs(marks[3 * k + 2].y - (k == 0   ? -45
                                                   : k == 2 ? 45
                                                            : marks[3 * k + 2].y)) < 1e-3);
        }
        // The series view holds points 1 to 3; point 4 lies beyond it.
        QVERIFY(chart->XScale().Min <= points[0].Frequency);
        QVERIFY(chart->XScale().Max >= points[2].Frequency);
        QVERIFY(chart->XScale().Max < points[3].Frequency);
        QCOMPARE(chart->Y2Scale().Min, -180.0);

        // The pointer on point 2's R: the readout shows the sweep point nearest it.
        const QPointF pixel = chart->ScaleToPixel(points[1].Frequency, points[1].R);
        // (0, 0) lies in the chart's margin, where the readout must be empty.
        MoveMouse(sweep->rcSweep, QPoint(0, 0));
        QVERIFY(sweep->StatusPanelText(0).isEmpty()); // outside the plotting area
        MoveMouse(sweep->rcSweep, pixel.toPoint());
        QVERIFY(!sweep->StatusPanelText(0).isEmpty());
        // Panel 0 reads, for example, "12.996612 MHz". Stripping " MHz" leaves a number in MHz.
        const double readFrequency =
            sweep->StatusPanelText(0).remove(QStringLiteral(" MHz")).toDouble();
        // The readout must be within 5e-5 MHz, which is 50 Hz, of point 2.
        QVERIFY2(std::abs(readFrequency - points[1].Frequency / 1e6) < 5e-5,
                 qPrintable(sweep->StatusPanelText(0)));
        // Panel 1 starts with R near 31 ohm and includes the phase, marked by the degree sign.
        QVERIFY2(sweep->StatusPanelText(1).startsWith(QStringLiteral("R 31.")),
                 qPrintable(sweep->StatusPanelText(1)));
        QVERIFY(sweep->StatusPanelText(1).contains(QStringLiteral("\u00B0")));
        // The readout's cross is the chart's last item.
        const TrcChartItem last = chart->GetItemParams(chart->NumItems() - 1);
        QCOMPARE(last.Kind, tkMarkAt);
        QCOMPARE(last.ClassNumber, TSweepChart::kReadoutClass);
        // Many moves leave one readout mark.
        const int items = chart->NumItems();
        // Five moves, 0 to 16 px right: each replaces the readout cross instead of adding another,
        // so the item count stays the same.
        for (int dx = 0; dx < 20; dx += 4)
            MoveMouse(sweep->rcSweep, pixel.toPoint() + QPoint(dx, 0));
        QCOMPARE(chart->NumItems(), items);

        // The whole sweep reaches point 4, on the log |Z| scale.
        sweep->cbView->setCurrentIndex(ViewIndex(sweep::ChartView::WholeSweep));
        QVERIFY(chart->XScale().Max >= points[3].Frequency);
        QVERIFY(chart->XScale().Min <= 12.99e6);
        QCOMPARE(chart->YScale().Caption, QStringLiteral("|Z| (log scale)"));
        // The top tick of the log scale is labelled "10 MΩ".
        QCOMPARE(chart->YScale().Ticks.back().Label, QStringLiteral("10 M\u03A9"));
    }

    // Two sweeps of one crystal: the same hues, the second dashed, the files in the legend.
    void twoSweepsInTheSameHues() {
        const QString narrow =
            WriteSweep(Path("narrow.s1p"), kDefaultCrystal, 12.9960e6, 12.9972e6, 401);
        const QString wide = WriteSweep(Path("wide.s1p"), kDefaultCrystal, 12.99e6, 13.02e6, 3001);
        m_window->LoadSweepFiles({narrow, wide});
        const TRChart* chart = m_window->frmSweep->rcSweep;
        // The first sweep draws class 1 lines, solid, and the second class 2 lines, dashed.
        for (int s : {1, 2}) {
            QSet<QRgb> colours;
            for (const TrcChartItem& line : Items(s, tkLineTo)) {
                QCOMPARE(line.Style, s == 1 ? Qt::SolidLine : Qt::DashLine);
                colours.insert(line.Color);
            }
            // Three hues per sweep, one each for R, X and phase. The two sweeps share the same
            // hues.
            QCOMPARE(colours.size(), 3); // R, X and phase
        }
        QStringList legend;
        for (const TrcLegendEntry& entry : chart->Legend())
            legend.append(entry.Text);
        QVERIFY2(legend.contains(QStringLiteral("narrow.s1p")) &&
                     legend.contains(QStringLiteral("wide.s1p")),
                 qPrintable(legend.join(u',')));
        // The title joins the file names the way the Sweep window's label does.
        QCOMPARE(chart->Title(), QStringLiteral("narrow.s1p, wide.s1p"));
    }

    void fixtureSwitchExtractsAgain() {
        // The ".s2p" extension makes WriteSweep put the crystal in series between two 50 ohm
        // sides.
        const QString file =
            WriteSweep(Path("through.s2p"), kDefaultCrystal, 12.99e6, 13.02e6, 4001);
        m_window->LoadSweepFiles({file});
        TfrmSweep* sweep = m_window->frmSweep;
        // A two-port file opens in the series-through fixture, on the transmission view.
        QVERIFY(sweep->rbSeries->isChecked());
        // Series-through opens on |S21| in dB.
        QCOMPARE(sweep->View(), sweep::ChartView::Transmission);
        QCOMPARE(sweep->rcSweep->YScale().Caption, QStringLiteral("|S21|, dB"));
        const ExactPoints exact = ExactPointsOf(kDefaultCrystal);
        CheckBoxesHold(exact, 2.0);
        const QStringList series = BoxTexts();
        // In the series fixture, no warning about two ports is shown.
        QVERIFY(!sweep->lblPoints->text().contains(QStringLiteral("two ports")));

        // Read as reflection, the through fixture's S11 is the crystal plus 50 ohm: Rs is then
        // above 70.7 ohm, the boxes are emptied (they held the other fixture's points), the
        // window says why and warns of the fixture.
        QTest::mouseClick(sweep->rbReflection, Qt::LeftButton);
        QVERIFY(sweep->rbReflection->isChecked());
        QVERIFY(!sweep->Analysis().Points.Ok());
        // In reflection, point 2's R becomes the crystal's Rs0 plus the 50 ohm behind it. With
        // about 31.2 ohm that gives about 81.2 ohm, above 70.7, so the points fail.
        QVERIFY(std::abs(sweep->Analysis().Points.Points[1].R - (exact.Rs0 + 50)) < 0.05);
        QVERIFY(sweep->lblPoints->text().contains(QStringLiteral("70.7")));
        QVERIFY(sweep->lblPoints->text().contains(
            QStringLiteral("through.s2p holds two ports but is read in the reflection fixture")));
        // Reflection switches the view to the analyser's.
        QCOMPARE(sweep->View(), sweep::ChartView::Analyser);
        QCOMPARE(BoxTexts(), QStringList(5, QString()));

        // Back to series-through: found again, and the boxes follow.
        m_window->btnS1Click();
        // Switching back to series finds the four points again, with box texts identical to those
        // of the first series extraction.
        QTest::mouseClick(sweep->rbSeries, Qt::LeftButton);
        QVERIFY(sweep->Analysis().Points.Ok());
        QCOMPARE(BoxTexts(), series);
        // Neither fixture switch calculated anything in the main window.
        CheckNothingCalculated();
    }

    // A one-port file has no S21: the window says so and stays in reflection, with no box.
    void oneportFileRefusesTheThroughFixture() {
        // A one-port file cannot be read in the series-through fixture: the radio button springs
        // back to reflection.
        m_window->LoadSweepFiles({OneSweep()});
        TfrmSweep* sweep = m_window->frmSweep;
        QVERIFY(sweep->rbReflection->isChecked());
        // The side resistance belongs to the series fixture, so it is disabled in reflection.
        QVERIFY(!sweep->nioSeriesOhm->isEnabled());
        const QStringList texts = BoxTexts();
        QTest::mouseClick(sweep->rbSeries, Qt::LeftButton);
        // The message gives the file and line that could not be read as two ports, and tells the
        // user what to choose.
        QVERIFY2(sweep->lblPoints->text().contains(QStringLiteral("In crystal.s1p, line ")),
                 qPrintable(sweep->lblPoints->text()));
        QVERIFY(
            sweep->lblPoints->text().contains(QStringLiteral("choose the reflection fixture.")));
        QVERIFY(sweep->rbReflection->isChecked());
        // The reflection extraction still stands, and the boxes keep their texts.
        QVERIFY(sweep->Analysis().Points.Ok());
        QCOMPARE(BoxTexts(), texts);
    }

    // Copy to clipboard puts the chart's picture there, and Copy table puts the fit table as
    // tab-separated text.
    void chartAndTableGoToTheClipboard() {
        m_window->LoadSweepFiles({OneSweep()});
        TfrmSweep* sweep = m_window->frmSweep;
        // Emptying the clipboard first means an image left from an earlier copy cannot pass.
        QGuiApplication::clipboard()->clear();
        QCOMPARE(sweep->Copytoclipboard1->text(), QStringLiteral("Copy to clipboard"));
        sweep->Copytoclipboard1->trigger();
        const QImage picture = QGuiApplication::clipboard()->image();
        // The picture is rendered at the device pixel ratio, so its size is the chart's size times
        // that ratio.
        QCOMPARE(picture.size(), sweep->rcSweep->size() * sweep->rcSweep->devicePixelRatioF());
        // ChartPicture is converted to the clipboard image's format so that the comparison is of
        // pixels.
        QCOMPARE(picture, sweep->ChartPicture().convertToFormat(picture.format()));

        QTest::mouseClick(sweep->btnCopyTable, Qt::LeftButton);
        const QString text = QGuiApplication::clipboard()->text();
        // The copied text is exactly TableText. Its lines are: file, fixture, header, seven rows,
        // then the notes and the verdict.
        QCOMPARE(text, sweep->TableText());
        const QStringList lines = text.split(u'\n');
        QCOMPARE(lines[0], QStringLiteral("File: crystal.s1p"));
        QCOMPARE(lines[1], QStringLiteral("Fixture: reflection, crystal at port 1 (S11)"));
        // The header starts with a tab for the empty name column, giving six columns: name, Fit,
        // ±1σ, Four-point, Difference and Δf in Hz.
        QCOMPARE(lines[2],
                 QStringLiteral("\tFit\t\u00B1 1\u03C3\tFour-point\tDifference\t\u0394f, Hz"));
        const QStringList names = {"Rm, \u03A9", "Lm, mH", "Cm, fF", "C0, pF",
                                   "fs, Hz",     "fa, Hz", "Q"};
        for (int r = 0; r < names.size(); ++r) {
            // Row r of the table is line r + 3 of the text, after the file, fixture and header
            // lines.
            const QStringList cells = lines[r + 3].split(u'\t');
            QCOMPARE(cells.size(), 6);
            QCOMPARE(cells[0], names[r]);
            // The table shows the same as the text.
            for (int c = 0; c < 6; ++c)
                QCOMPARE(sweep->tblFit->item(r, c)->text(), cells[c]);
        }
        // The fit finds the crystal; the four-point Lm is the rule of thumb's, about 15 % off.
        const auto cell = [&lines](int row, int column) {
            return lines[row + 3].split(u'\t')[column];
        };
        // The fit must find Rm within 1e-3 ohm, and Lm within 1e-3 mH, of the crystal that wrote
        // the file.
        QVERIFY(std::abs(cell(0, 1).toDouble() - kDefaultCrystal.Branches[0].Rm) < 1e-3);
        QVERIFY(std::abs(cell(1, 1).toDouble() - kDefaultCrystal.Branches[0].Lm * 1e3) < 1e-3);
        QVERIFY(cell(1, 4).endsWith(QStringLiteral(" %")));
        // chopped(2) drops " %". The four-point Lm must differ from the fit by more than 5 % in
        // size.
        QVERIFY(std::abs(cell(1, 4).chopped(2).toDouble()) > 5);
        // fs and fa differ in ppm and in Hz, and the two agree.
        for (int row : {4, 5}) {
            QVERIFY2(cell(row, 4).endsWith(QStringLiteral(" ppm")), qPrintable(cell(row, 4)));
            const double hz = cell(row, 3).toDouble() - cell(row, 1).toDouble();
            // Δf must match the columns' difference within 0.051 Hz.
            QVERIFY(std::abs(cell(row, 5).toDouble() - hz) < 0.051);
            // chopped(4) drops " ppm". Here ppm = Δf / fit × 1e6; for example, 6.5 Hz at 13 MHz is
            // 0.5 ppm.
            QVERIFY(std::abs(cell(row, 4).chopped(4).toDouble() -
                             hz / cell(row, 1).toDouble() * 1e6) < 0.0051);
        }
        // Q has no Δf in Hz.
        QVERIFY(cell(6, 5).isEmpty());
        QVERIFY(text.contains(QStringLiteral("centre frequency")));
        // The text ends with the verdict and a newline, and the window's verdict label shows the
        // same sentence.
        QVERIFY(text.endsWith(QStringLiteral("Verdict: ok.\n")));
        QVERIFY(sweep->lblFitNote->text().contains(QStringLiteral("centre frequency")));
        QCOMPARE(sweep->lblVerdict->text(), QStringLiteral("Verdict: ok."));
        // The fitted model is drawn over the measured curves.
        QVERIFY(!Items(10, tkLineTo).empty());
        QCOMPARE(Items(10, tkLineTo).front().Style, Qt::DotLine);
    }

    void failedFitShowsItsMessageInTheTablesPlace() {
        // A plain 20 ohm resistor in series with 10 pF: no resonance at all.
        const QString path = Path("resistor.s1p");
        {
            // The file is written by hand as impedance, with the "Z" in the header line, so that
            // no crystal is involved.
            std::ofstream out(path.toStdString(), std::ios::binary);
            out << "# MHz Z RI R 50\n";
            for (int i = 0; i <= 200; ++i) {
                // 201 frequencies from 12.99 to 13.02 MHz, 150 Hz apart.
                const double f = 12.99 + 0.03 * i / 200;
                // Each line holds the frequency in MHz, R = 20 and X = -1/(2πfC) with C = 10 pF.
                // At 13 MHz that is about -1224 ohm.
                out << sweep::synthetic::Text(f) << " 20 "
                    << sweep::synthetic::Text(-1 / (2 * std::numbers::pi * f * 1e6 * 1e-11))
                    << '\n';
            }
        }
        // A message box is expected and answered with OK, since no four points can be found in a
        // resistor.
        ModalAnswerer::Seen seen;
        m_answerer->Expect(ModalAnswerer::PressOk(&seen));
        m_window->LoadSweepFiles({path});
        TfrmSweep* sweep = m_window->frmSweep;
        QVERIFY(!sweep->Analysis().Fit.Ok());
        // With the fit failed, the error label takes the table's place.
        QVERIFY(!sweep->tblFit->isVisibleTo(sweep));
        QVERIFY(sweep->lblFitError->isVisibleTo(sweep));
        // The label includes the fit's own error text.
        QVERIFY(sweep->lblFitError->text().contains(
            QString::fromStdString(sweep->Analysis().Fit.Error)));
        QTest::mouseClick(sweep->btnCopyTable, Qt::LeftButton);
        // Copy table then gives the file, the fixture and the error line, each ending in a
        // newline.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("File: resistor.s1p\nFixture: reflection, crystal at port 1 "
                                "(S11)\n") +
                     sweep->lblFitError->text() + u'\n');
        QVERIFY(!sweep->lblVerdict->isVisibleTo(sweep));
        // With no fit, there is no model curve and no verdict.
        QVERIFY(Items(10, tkLineTo).empty());
    }

    // Beside the main window the first time, placed by its frame, then where and as large as
    // the user left it.
    void sweepWindowKeepsItsPlace() {
        // First showing: placed by FrameBeside for its current size, inside the screen's work
        // area.
        m_window->LoadSweepFiles({OneSweep()});
        TfrmSweep* sweep = m_window->frmSweep;
        const QRect work = m_window->screen()->availableGeometry();
        QVERIFY(work.contains(sweep->frameGeometry()));
        // Preferred and least sizes are both the window's own frame size, so this recomputation
        // must land on the same frame.
        QCOMPARE(sweep->frameGeometry(),
                 FrameBeside(work, m_window->frameGeometry(), KeepRects(QPoint()),
                             sweep->frameGeometry().size(), sweep->frameGeometry().size()));
        // The move and resize stand for the user's changes, to be kept across closing and
        // reloading.
        sweep->move(sweep->pos() + QPoint(-40, 30));
        sweep->resize(sweep->size() - QSize(20, 10));
        const QRect moved = sweep->geometry();
        // Closing only hides the window; the Show sweep action brings it back with the same
        // geometry.
        sweep->close();
        QVERIFY(!sweep->isVisible());
        m_window->actShowSweep->trigger();
        QVERIFY(sweep->isVisible());
        QCOMPARE(sweep->geometry(), moved);
        // A new load keeps the user's place and reuses the one Sweep window instead of making a
        // second.
        m_window->LoadSweepFiles({OneSweep()});
        QCOMPARE(sweep->geometry(), moved);
        QCOMPARE(m_window->findChildren<TfrmSweep*>().size(), 1);
    }

    // Right of the main window where it fits, else left, else at the right edge of the work
    // area, clear of the results and Calculate as far as it can be.
    void placementBesideTheMainWindow_data() {
        // `work` is a screen's available area. `main` places the main window's frame top left,
        // with the frame's real size. `side` is where the Sweep window should go: "right", "left"
        // or "edge".
        QTest::addColumn<QRect>("work");
        QTest::addColumn<QPoint>("main"); // top left of the main window's frame
        QTest::addColumn<QString>("side");
        // On these smaller work areas, a centred main window leaves too little room on either
        // side, so the window goes to the work area's right edge.
        QTest::newRow("1366 x 768, centred")
            << QRect(0, 0, 1366, 728) << QPoint(445, 92) << QStringLiteral("edge");
        QTest::newRow("1920 x 1080, centred")
            << QRect(0, 0, 1920, 1040) << QPoint(722, 248) << QStringLiteral("edge");
        QTest::newRow("2560 x 1440, centred")
            << QRect(0, 0, 2560, 1400) << QPoint(1042, 428) << QStringLiteral("right");
        // With the main window near the right of a wide screen, the room is on its left.
        QTest::newRow("2560 x 1440, main at the right")
            << QRect(0, 0, 2560, 1400) << QPoint(2000, 100) << QStringLiteral("left");
        // The work area starts at x = 1366, so the placement must honour a work area that does not
        // start at zero.
        QTest::newRow("second screen")
            << QRect(1366, 0, 1920, 1080) << QPoint(1366, 0) << QStringLiteral("right");
    }
    void placementBesideTheMainWindow() {
        QFETCH(QRect, work);
        QFETCH(QPoint, main);
        QFETCH(QString, side);
        // The main window's frame as if it stood at `main`, keeping its real size.
        const QRect owner(main, m_window->frameGeometry().size());
        // The results' rectangles are moved by the same offset as the frame.
        const std::vector<QRect> keep = KeepRects(main - m_window->frameGeometry().topLeft());
        // The window's own sizes: as it opens where there is room, and the least its layout
        // allows.
        TfrmSweep sweep(m_window.get());
        // The least size is the larger of the set minimum and the layout's hint, in each
        // dimension.
        const QSize least = sweep.minimumSize().expandedTo(sweep.minimumSizeHint());
        const QSize preferred = sweep.size().expandedTo(least);
        // FrameBeside only computes a rectangle; nothing is moved.
        const QRect frame = FrameBeside(work, owner, keep, preferred, least);
        QVERIFY(work.contains(frame));
        QVERIFY(frame.width() >= least.width() && frame.height() >= least.height());
        if (side == QStringLiteral("right")) {
            // QRect::right() is left + width - 1, so the frame starts one pixel past the owner's
            // last column.
            QCOMPARE(frame.left(), owner.right() + 1);
            QCOMPARE(frame.size(), preferred);
        } else if (side == QStringLiteral("left")) {
            QCOMPARE(frame.right(), owner.left() - 1);
        } else {
            QCOMPARE(frame.right(), work.right());
        }
        // The results and Calculate stay in sight.
        for (const QWidget* part : std::initializer_list<const QWidget*>{
                 m_window->numLabRm, m_window->numLabCm, m_window->numLabLm, m_window->nlFreq,
                 m_window->numLabQ, m_window->nlfa, m_window->nlC0, m_window->btnS2}) {
            // Each result's rectangle on the screen is its offset in the main window, plus `main`,
            // plus the frame's border and title offset (geometry minus frameGeometry).
            const QRect global(
                part->mapTo(m_window.get(), QPoint()) + main +
                    (m_window->geometry().topLeft() - m_window->frameGeometry().topLeft()),
                part->size());
            // On failure, the message gives the result's position and the frame that covers it.
            QVERIFY2(!frame.intersects(global),
                     qPrintable(QStringLiteral("(%1, %2) in (%3, %4, %5 x %6)")
                                    .arg(global.x())
                                    .arg(global.y())
                                    .arg(frame.x())
                                    .arg(frame.y())
                                    .arg(frame.width())
                                    .arg(frame.height())));
        }
    }

    // The window grows and shrinks with the chart; the table keeps its width, and the scales
    // follow the chart's size with labels that never run into each other.
    void resizingGivesTheRoomToTheChart() {
        // A standalone window, so that resizing affects no box.
        TfrmSweep* sweep = Standalone({OneSweep()});
        // Events are processed so that the resize from placement is applied before sizes are read.
        QCoreApplication::processEvents(); // the placement's resize
        TRChart* chart = sweep->rcSweep;
        // Adjacent X tick labels are centred on their ticks. Each pair needs half of both widths
        // plus 4 px, so labels 40 and 50 px wide need 49 px. At least three ticks must show.
        const auto labelsApart = [chart] {
            const QFontMetrics metrics(chart->font());
            const auto& ticks = chart->XScale().Ticks;
            for (std::size_t k = 1; k < ticks.size(); ++k) {
                const double apart = chart->ScaleToPixel(ticks[k].Value, 0).x() -
                                     chart->ScaleToPixel(ticks[k - 1].Value, 0).x();
                const int needed = (metrics.horizontalAdvance(ticks[k].Label) +
                                    metrics.horizontalAdvance(ticks[k - 1].Label)) /
                                       2 +
                                   4;
                if (apart < needed)
                    return false;
            }
            return ticks.size() >= 3;
        };
        QVERIFY(labelsApart());
        const QSize size = chart->size();
        const int table = sweep->tblFit->width();
        // The window grows by 900 × 200, and all of it must go to the chart.
        sweep->resize(sweep->size() + QSize(900, 200));
        QTRY_COMPARE(chart->size(), size + QSize(900, 200));
        // The table keeps its width when the window grows.
        QCOMPARE(sweep->tblFit->width(), table);
        QVERIFY(labelsApart());
        // The plot area has fixed margins, so its width grows by the full 900 px.
        QCOMPARE(chart->PlotArea().width(), size.width() + 900 - 64 - 48 + 1);
        // Asking for less than the minimum clamps the window to its minimum size.
        sweep->resize(sweep->minimumSize() - QSize(100, 100));
        QTRY_COMPARE(sweep->size(), sweep->minimumSize());
        // Even at the minimum, the chart keeps at least 280 px and readable labels.
        QVERIFY(chart->width() >= 280);
        QVERIFY(labelsApart());
    }

    // The wheel zooms around the pointer, a dragged rectangle zooms to it, the middle button or
    // Shift pans, the keys pan and zoom; Home and the Reset button show the whole view again.
    void zoomPanAndReset_data() {
        QTest::addColumn<QString>("how");
        for (const char* how : {"wheel", "rectangle", "middle pan", "shift pan", "keys"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }
    // Each row changes the view one way, then checks that Home and the Reset button bring back the
    // view from before.
    void zoomPanAndReset() {
        QFETCH(QString, how);
        TfrmSweep* sweep = Standalone({OneSweep()});
        TRChart* chart = sweep->rcSweep;
        const TrcView before = chart->CurrentView();
        const QRect area = chart->PlotArea();
        // A pixel a third across and a quarter down the plot area, away from its edges.
        const QPoint at = area.topLeft() + QPoint(area.width() / 3, area.height() / 4);
        const QPointF under = chart->PixelToScale(at);
        // Axis 1 is the right-hand phase scale, read at the same pixel.
        const QPointF underRight = chart->PixelToScale(at, 1);
        const QPoint to = at + QPoint(area.width() / 3, area.height() / 2);
        // Two values count as equal within a millionth of the span of their scale.
        const auto near = [](double a, double b, double span) {
            return std::abs(a - b) < 1e-6 * std::abs(span);
        };
        if (how == QStringLiteral("wheel")) {
            Wheel(chart, at, 2);
            const TrcView after = chart->CurrentView();
            // Two notches shrink the X span to 0.64 of what it was, that is 0.8 per notch.
            QVERIFY(near(after.XMax - after.XMin, 0.64 * (before.XMax - before.XMin),
                         before.XMax - before.XMin));
            // What lay under the pointer still does, on both scales.
            QVERIFY(near(chart->PixelToScale(at).x(), under.x(), before.XMax - before.XMin));
            QVERIFY(near(chart->PixelToScale(at).y(), under.y(), before.YMax - before.YMin));
            // The phase scale's span is taken as 360 degrees.
            QVERIFY(near(chart->PixelToScale(at, 1).y(), underRight.y(), 360));
            // Ctrl zooms across only.
            const TrcView zoomed = chart->CurrentView();
            // A notch back with Ctrl widens X only; Y stays as it was.
            Wheel(chart, at, -1, Qt::ControlModifier);
            QCOMPARE(chart->CurrentView().YMax, zoomed.YMax);
            QVERIFY(chart->CurrentView().XMax > zoomed.XMax);
        } else if (how == QStringLiteral("rectangle")) {
            const QPointF corner = chart->PixelToScale(to);
            Drag(chart, Qt::LeftButton, at, to);
            const TrcView after = chart->CurrentView();
            // Y pixels grow downward, so the start pixel gives XMin and YMax, and the end pixel
            // gives XMax and YMin.
            QVERIFY(near(after.XMin, under.x(), before.XMax - before.XMin));
            QVERIFY(near(after.XMax, corner.x(), before.XMax - before.XMin));
            QVERIFY(near(after.YMax, under.y(), before.YMax - before.YMin));
            QVERIFY(near(after.YMin, corner.y(), before.YMax - before.YMin));
            // The scales label the zoomed range; a click is no rectangle.
            QVERIFY(chart->XScale().Ticks.size() >= 2);
            // A 2 px drag counts as a click and leaves the view unchanged.
            Drag(chart, Qt::LeftButton, at, at + QPoint(2, 2));
            QCOMPARE(chart->CurrentView().XMin, after.XMin);
        } else if (how.endsWith(QStringLiteral("pan"))) {
            const bool middle = how.startsWith(QStringLiteral("middle"));
            // Middle button alone, or left button with Shift: both pan.
            Drag(chart, middle ? Qt::MiddleButton : Qt::LeftButton, at, at + QPoint(50, 0),
                 middle ? Qt::NoModifier : Qt::ShiftModifier);
            const TrcView after = chart->CurrentView();
            // A plot area w pixels wide spans w - 1 steps. 50 px on an 801 px area with a 30 kHz
            // span are 1875 Hz.
            const double shift = 50 * (before.XMax - before.XMin) / (area.width() - 1);
            // Dragging right moves the view left by that shift. The span and Y stay the same.
            QVERIFY(near(after.XMin, before.XMin - shift, before.XMax - before.XMin));
            QVERIFY(near(after.XMax - after.XMin, before.XMax - before.XMin,
                         before.XMax - before.XMin));
            QVERIFY(near(after.YMin, before.YMin, before.YMax - before.YMin));
        } else {
            // The plus key zooms in, and the right arrow key pans right.
            QTest::keyClick(chart, Qt::Key_Plus);
            QVERIFY(chart->CurrentView().XMax - chart->CurrentView().XMin <
                    before.XMax - before.XMin);
            const double left = chart->CurrentView().XMin;
            QTest::keyClick(chart, Qt::Key_Right);
            QVERIFY(chart->CurrentView().XMin > left);
        }
        QVERIFY(sweep->Chart().Zoomed());
        QVERIFY(chart->CurrentView().XMin != before.XMin ||
                chart->CurrentView().XMax != before.XMax);

        // Home restores the full view and clears the zoomed state.
        QTest::keyClick(chart, Qt::Key_Home);
        QVERIFY(!sweep->Chart().Zoomed());
        QCOMPARE(chart->CurrentView().XMin, before.XMin);
        QCOMPARE(chart->CurrentView().XMax, before.XMax);
        QCOMPARE(chart->CurrentView().YMax, before.YMax);
        // Zoomed again by a notch, so that the Reset button has something to undo.
        Wheel(chart, at, 1);
        QTest::mouseClick(sweep->btnResetView, Qt::LeftButton);
        QCOMPARE(chart->CurrentView().XMin, before.XMin);
        QCOMPARE(chart->CurrentView().Y2Max, before.Y2Max);
    }

    // Zoomed in, only the sweep points in sight become items, and the readout still finds them.
    void zoomedChartDrawsWhatIsInSight() {
        // The whole-sweep view, so that every sweep point lies in the unzoomed view.
        TfrmSweep* sweep = Standalone({OneSweep()});
        sweep->cbView->setCurrentIndex(ViewIndex(sweep::ChartView::WholeSweep));
        TRChart* chart = sweep->rcSweep;
        const auto measured = [chart] {
            int count = 0;
            for (int i = 0; i < chart->NumItems(); ++i)
                count += chart->GetItemParams(i).ClassNumber == 1;
            return count;
        };
        // Unzoomed, there are two items for each of the 4001 points.
        QCOMPARE(measured(), 2 * 4001);
        const QRect area = chart->PlotArea();
        // A rectangle 20 px wide, from near the top to near the bottom of the middle of the plot
        // area.
        Drag(chart, Qt::LeftButton, area.topLeft() + QPoint(area.width() / 2, 2),
             area.topLeft() + QPoint(area.width() / 2 + 20, area.height() - 2));
        // After zooming, fewer than a tenth of the items remain, since only points in sight are
        // drawn.
        QVERIFY2(measured() < 2 * 4001 / 10, qPrintable(QString::number(measured())));
        MoveMouse(chart, area.center());
        // The readout still finds a sweep point at the centre.
        QVERIFY(sweep->StatusPanelText(0).endsWith(QStringLiteral(" MHz")));
    }

    // Each view's scales in units that suit the crystal.
    void viewsInUnitsThatSuitTheCrystal_data() {
        QTest::addColumn<QString>("crystal");
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<QString>("y2");
        // The view is stored as int, so that the column needs no metatype for the enum.
        const auto row = [](const char* name, const char* crystal, sweep::ChartView view,
                            const char* x, const char* y, const char* y2) {
            QTest::newRow(name) << QString::fromLatin1(crystal) << static_cast<int>(view)
                                << QString::fromUtf8(x) << QString::fromUtf8(y)
                                << QString::fromUtf8(y2);
        };
        using sweep::ChartView;
        row("32 kHz analyser", "fork", ChartView::Analyser, "Frequency, kHz", "R, X, k\u03A9",
            "Phase of \u0393, \u00B0");
        row("32 kHz |Z|", "fork", ChartView::Impedance, "Frequency, kHz", "|Z| (log scale)",
            "Phase of Z, \u00B0");
        row("32 kHz |S11|", "fork", ChartView::Transmission, "Frequency, kHz", "|S11|, dB",
            "Phase of S11, \u00B0");
        row("32 kHz whole sweep", "fork", ChartView::WholeSweep, "Frequency, kHz",
            "|Z| (log scale)", "Phase of Z, \u00B0");
        // The Smith view has one caption only. Empty Y and Y2 captions mean there is no right-hand
        // scale.
        row("32 kHz Smith", "fork", ChartView::Smith,
            "Reflection \u0393 against 50 \u03A9, grid in \u03A9", "", "");
        row("100 MHz analyser", "overtone", ChartView::Analyser, "Frequency, MHz", "R, X, \u03A9",
            "Phase of \u0393, \u00B0");
        row("100 MHz |Z|", "overtone", ChartView::Impedance, "Frequency, MHz", "|Z| (log scale)",
            "Phase of Z, \u00B0");
        row("100 MHz |S11|", "overtone", ChartView::Transmission, "Frequency, MHz", "|S11|, dB",
            "Phase of S11, \u00B0");
        row("100 MHz whole sweep", "overtone", ChartView::WholeSweep, "Frequency, MHz",
            "|Z| (log scale)", "Phase of Z, \u00B0");
    }
    void viewsInUnitsThatSuitTheCrystal() {
        QFETCH(QString, crystal);
        QFETCH(int, view);
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(QString, y2);
        const bool fork = crystal == QStringLiteral("fork");
        // 32.7 to 32.9 kHz brackets the fork's 32768 Hz; 99.98 to 100.02 MHz brackets the
        // overtone's 100 MHz.
        const QString file =
            fork ? WriteSweep(Path("fork.s1p"), kTuningFork, 32700, 32900, 4001)
                 : WriteSweep(Path("overtone.s1p"), kOvertone, 99.98e6, 100.02e6, 4001);
        TfrmSweep* sweep = Standalone({file});
        sweep->cbView->setCurrentIndex(ViewIndex(static_cast<sweep::ChartView>(view)));
        const TRChart* chart = sweep->rcSweep;
        QCOMPARE(chart->XScale().Caption, x);
        QCOMPARE(chart->YScale().Caption, y);
        // A Y2 scale exists exactly when the row gives its caption.
        QCOMPARE(chart->HasY2Scale(), !y2.isEmpty());
        if (chart->HasY2Scale())
            QCOMPARE(chart->Y2Scale().Caption, y2);
        // Labels short enough to read: no more than six digits, none reads "-0".
        for (const TrcScale* scale : {&chart->XScale(), &chart->YScale()})
            for (const TrcTick& tick : scale->Ticks) {
                // At most six digits in each label.
                QVERIFY2(tick.Label.count(QRegularExpression(QStringLiteral("\\d"))) <= 6,
                         qPrintable(tick.Label));
                // A label starting "-0" must hold a digit from 1 to 9, as in "-0.5", so no bare
                // "-0" shows.
                QVERIFY2(!tick.Label.startsWith(QStringLiteral("-0")) ||
                             tick.Label.contains(QRegularExpression(QStringLiteral("[1-9]"))),
                         qPrintable(tick.Label));
            }
        // The fit's table in the crystal's units.
        QCOMPARE(sweep->tblFit->item(1, 0)->text(),
                 fork ? QStringLiteral("Lm, H") : QStringLiteral("Lm, mH"));
        QCOMPARE(sweep->tblFit->item(2, 0)->text(),
                 fork ? QStringLiteral("Cm, fF") : QStringLiteral("Cm, aF"));
    }

    // In series-through a tuning fork's weak S21 makes R and X noise far from the resonance;
    // the window opens on |S21| in dB, and R and X are scaled to the resonance.
    void tuningForkInSeriesThroughShowsItsResonance() {
        const QString path = Path("fork.s2p");
        {
            std::ofstream out(path.toStdString(), std::ios::binary);
            // S parameters as real and imaginary parts, in MHz, against 50 ohm.
            out << "# MHz S RI R 50\n";
            // A fixed seed makes the noise, and so the test, the same on each run.
            std::mt19937 rng(5);
            // Complex noise with σ = 3e-5 per part is added to S21 only.
            std::normal_distribution<double> noise(0, 3e-5);
            for (int i = 0; i < 4001; ++i) {
                // 4001 points from 32700 to 32900 Hz, 0.05 Hz apart.
                const double f = 32700 + 200.0 * i / 4000;
                const Complex z = kTuningFork.Z(f);
                // Two 50 ohm ports in series with z give S21 = 100/(100 + z). At resonance, z ≈ 35
                // kΩ gives about 0.00285, or -51 dB.
                const Complex s21 = 100.0 / (100.0 + z) + Complex(noise(rng), noise(rng));
                const Complex s11 = z / (100.0 + z);
                out << sweep::synthetic::Text(f / 1e6);
                // Version 1 two-port order is S11, S21, S12, S22. The symmetric fixture writes S21
                // for S12 and S11 for S22.
                for (Complex v : {s11, s21, s21, s11})
                    out << ' ' << sweep::synthetic::Text(v.real()) << ' '
                        << sweep::synthetic::Text(v.imag());
                out << '\n';
            }
        }
        TfrmSweep* sweep = Standalone({path});
        // On failure the fit's error is printed.
        QVERIFY2(sweep->Analysis().Fit.Ok(), sweep->Analysis().Fit.Error.c_str());
        QCOMPARE(sweep->View(), sweep::ChartView::Transmission);
        const TRChart* chart = sweep->rcSweep;
        // The fitted fs in the middle third, and the peak near -51 dB within the scale.
        const double fs = sweep->Analysis().Fit.fs;
        const TrcView view = chart->CurrentView();
        // The view is centred on the resonance: fs lies in the middle third of the X range.
        QVERIFY(fs > view.XMin + (view.XMax - view.XMin) / 3);
        QVERIFY(fs < view.XMax - (view.XMax - view.XMin) / 3);
        // The -51 dB peak lies inside a Y range of less than 40 dB, so the noise floor does not
        // set the scale.
        QVERIFY(view.YMax > -51 && view.YMin < -51 && view.YMax - view.YMin < 40);
        sweep->cbView->setCurrentIndex(ViewIndex(sweep::ChartView::Analyser));
        // In the analyser view, R and X are scaled between Rm and 6 Rm, not to the noise far from
        // resonance.
        QVERIFY(chart->CurrentView().YMax < 6 * kTuningFork.Branches[0].Rm);
        QVERIFY(chart->CurrentView().YMax > kTuningFork.Branches[0].Rm);
    }

    // "Save picture…" writes PNG or SVG of the chart's size, with the legend and without the
    // readout's mark.
    void savePicture_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("PNG") << QStringLiteral("chart.png");
        QTest::newRow("SVG") << QStringLiteral("chart.svg");
    }
    // The picture goes to the format that the chosen file's extension names.
    void savePicture() {
        QFETCH(QString, name);
        TfrmSweep* sweep = Standalone({OneSweep()});
        const QString path = Path(name);
        // The save dialog is answered by choosing `path` in the test's folder.
        m_answerer->Expect([&path](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog != nullptr);
            // The dialog must be in save mode and offer SVG.
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            QVERIFY(dialog->nameFilters().join(u' ').contains(QStringLiteral("*.svg")));
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::mouseClick(sweep->btnSavePicture, Qt::LeftButton);
        QVERIFY(m_answerer->AllAnswered());
        QFile file(path);
        QVERIFY(file.exists());
        // More than 1000 bytes, so a file with no drawing in it fails.
        QVERIFY(file.size() > 1000);
        const QSize size = sweep->rcSweep->size();
        if (name.endsWith(QStringLiteral(".png"))) {
            const QImage picture(path);
            // PNG pixels are the chart's size times the device pixel ratio.
            QCOMPARE(picture.size(), size * sweep->rcSweep->devicePixelRatioF());
        } else {
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString svg = QString::fromUtf8(file.readAll());
            // The SVG's viewBox is the chart's size in logical pixels, and the drawing holds the
            // file name.
            QVERIFY(svg.contains(
                QStringLiteral("viewBox=\"0 0 %1 %2\"").arg(size.width()).arg(size.height())));
            QVERIFY(svg.contains(QStringLiteral("crystal.s1p")));
        }
        // A file that can't be written is said.
        QCOMPARE(sweep->SavePicture(QStringLiteral("/nonexistent-folder/chart.png")),
                 QStringLiteral("Cannot write /nonexistent-folder/chart.png."));
    }

    // The clipboard picture holds the legend and the file name, not the readout's cross.
    void clipboardPictureWithoutTheReadoutCross() {
        // The chart carries a legend and the file name as its title.
        TfrmSweep* sweep = Standalone({OneSweep()});
        TRChart* chart = sweep->rcSweep;
        QVERIFY(!chart->Legend().empty());
        QCOMPARE(chart->Title(), QStringLiteral("crystal.s1p"));
        // Taken before the pointer moves, so this picture has no readout cross.
        const QImage before = sweep->ChartPicture();
        const auto& points = sweep->Analysis().Points.Points;
        // The pointer on point 2's R draws the readout cross as the chart's last item.
        MoveMouse(chart, chart->ScaleToPixel(points[1].Frequency, points[1].R).toPoint());
        QCOMPARE(chart->GetItemParams(chart->NumItems() - 1).ClassNumber,
                 TSweepChart::kReadoutClass);
        // On screen the cross shows; in the picture it does not.
        QVERIFY(chart->Picture(false) != before);
        sweep->Copytoclipboard1->trigger();
        // The clipboard picture still equals the one from before the cross, so copying leaves the
        // cross out.
        QCOMPARE(QGuiApplication::clipboard()->image(),
                 before.convertToFormat(QGuiApplication::clipboard()->image().format()));
    }

    // The port delay and the resistance on each side reach the analysis.
    void delayAndSeriesResistance_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("sideOhm");
        QTest::addColumn<double>("delay"); // seconds
        // Each row gives a file name, the resistance on each side and the one-way delay per port.
        QTest::newRow("reflection, 150 ps of cable")
            << QStringLiteral("cable.s1p") << 50.0 << 150e-12;
        // A negative delay stands for a reference plane beyond the crystal.
        QTest::newRow("reflection, -80 ps") << QStringLiteral("short.s1p") << 50.0 << -80e-12;
        // The ".s2p" names put the crystal in series, with 12.5 ohm on each side.
        QTest::newRow("pi-network, 12.5 ohm") << QStringLiteral("pi.s2p") << 12.5 << 0.0;
        QTest::newRow("pi-network with cable") << QStringLiteral("pi.s2p") << 12.5 << 200e-12;
    }
    void delayAndSeriesResistance() {
        QFETCH(QString, name);
        QFETCH(double, sideOhm);
        QFETCH(double, delay);
        // The file is written with these settings built in.
        const QString file =
            WriteSweep(Path(name), kDefaultCrystal, 12.99e6, 13.02e6, 4001, sideOhm, delay);
        const ExactPoints exact = ExactPointsOf(kDefaultCrystal);
        // The points are found when points 1 and 3 lie within 2 Hz of the exact ones and Rs0
        // within 0.01 ohm.
        const auto found = [&exact](const TfrmSweep* sweep) {
            const auto& points = sweep->Analysis().Points;
            return points.Ok() && std::abs(points.Points[0].Frequency - exact.fLow) < 2 &&
                   std::abs(points.Points[2].Frequency - exact.fHi) < 2 &&
                   std::abs(points.Points[1].R - exact.Rs0) < 0.01;
        };
        // The fit is right when Rm and C0 lie within 0.1 % of the crystal's values.
        const auto fitted = [](const TfrmSweep* sweep) {
            const sweep::CircuitFit& fit = sweep->Analysis().Fit;
            return fit.Ok() &&
                   std::abs(fit.Rm - kDefaultCrystal.Branches[0].Rm) <
                       1e-3 * kDefaultCrystal.Branches[0].Rm &&
                   std::abs(fit.C0 - kDefaultCrystal.C0) < 1e-3 * kDefaultCrystal.C0;
        };
        // Read without the settings, the crystal comes out wrong.
        TfrmSweep* sweep = Standalone({file});
        // Read with the window's initial settings, at least one of the two checks must fail.
        QVERIFY(!found(sweep) || !fitted(sweep));
        // Set in the window, they reach the analysis, and the points go to the main window.
        QSignalSpy extracted(sweep, &TfrmSweep::PointsExtracted);
        // The box takes picoseconds: 150e-12 s is written as 150.
        sweep->nioDelay->SetNioText(QString::number(delay * 1e12));
        // editingFinished is emitted, as when the user leaves the box, so the window reads the new
        // value.
        emit sweep->nioDelay->Box()->editingFinished();
        sweep->nioSeriesOhm->SetNioText(QString::number(sideOhm));
        emit sweep->nioSeriesOhm->Box()->editingFinished();
        QVERIFY2(found(sweep), sweep->Analysis().Points.Error.c_str());
        QVERIFY2(fitted(sweep), sweep->Analysis().Fit.Error.c_str());
        QVERIFY(extracted.count() >= 1);
        // The copied table mentions a port delay only when one is set.
        QCOMPARE(sweep->TableText().contains(QStringLiteral("port delay")), delay != 0);
        // And a later file is read with them at once.
        TfrmSweep* again = new TfrmSweep(m_window.get());
        again->nioDelay->SetNioText(QString::number(delay * 1e12));
        again->nioSeriesOhm->SetNioText(QString::number(sideOhm));
        again->Load({file.toStdString()});
        QVERIFY(found(again));
    }

    // "Add fit to log" asks the owner to log the fit; Alt+A does too; only with a sweep.
    void addFitToLogAsksTheOwner() {
        // A window with no sweep keeps the button disabled. The "&" gives it Alt+A.
        auto* empty = new TfrmSweep(m_window.get());
        QVERIFY(!empty->btnAddFitToLog->isEnabled());
        QCOMPARE(empty->btnAddFitToLog->text(), QStringLiteral("&Add fit to log"));
        TfrmSweep* sweep = Standalone({OneSweep()});
        QVERIFY(sweep->btnAddFitToLog->isEnabled());
        // The button only emits AddFitToLogRequested; logging is left to the owner.
        QSignalSpy asked(sweep, &TfrmSweep::AddFitToLogRequested);
        QTest::mouseClick(sweep->btnAddFitToLog, Qt::LeftButton);
        QCOMPARE(asked.count(), 1);
        // The window must be active for Alt+A to reach its mnemonic.
        sweep->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(sweep));
        QTest::keyClick(sweep, Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(asked.count(), 2); // a mnemonic clicks the button after a moment
    }
};

// QTEST_MAIN creates the application and runs each private slot, with init before it and cleanup
// after it.
QTEST_MAIN(TestSweepWindow)
#include "sweep_window_test.moc"

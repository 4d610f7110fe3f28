// Sweep files into the main window (Ctrl+O, dropping, the groups' menu) and the Sweep window,
// driven as a user drives them, offscreen, on synthetic crystals written as Touchstone files.
#include "tests/support/environment.h"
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

using namespace quarvo;
using test::ModalAnswerer;

namespace {

using Complex = std::complex<double>;

// A series R-L-C branch shunted by C0.
struct Crystal {
    double Rm, Lm, Cm, C0;

    Complex Z(double f) const {
        const double w = 2 * std::numbers::pi * f;
        const Complex branch(Rm, w * Lm - 1 / (w * Cm));
        return 1.0 / (Complex(0, w * C0) + 1.0 / branch);
    }
    double SeriesBranchResonance() const { return 1 / (2 * std::numbers::pi * std::sqrt(Lm * Cm)); }
};

// The main window's default crystal, and one whose Rm is too large for points 1 and 3.
const Crystal kDefaultCrystal{31.164, 29.907e-3, 5.0142e-15, 2.2654e-12};
const Crystal kLossyCrystal{90, 29.907e-3, 5.0142e-15, 2.2654e-12};

double GammaPhase(Complex z) {
    return std::arg((z - 50.0) / (z + 50.0)) * 180 / std::numbers::pi;
}

double Bisect(const std::function<double(double)>& g, double low, double high) {
    const bool rising = g(high) > g(low);
    for (int i = 0; i < 200; ++i) {
        const double mid = (low + high) / 2;
        ((g(mid) > 0) == rising ? high : low) = mid;
    }
    return (low + high) / 2;
}

// The four measuring points of a crystal, exactly: fLow, fHi, fs and fa in Hz, Rs0 in ohm.
struct ExactPoints {
    double fLow, fHi, Rs0, fs, fa;
};

ExactPoints ExactPointsOf(const Crystal& c) {
    const double fr = c.SeriesBranchResonance();
    const double faNear = fr * std::sqrt(1 + c.Cm / c.C0);
    const auto X = [&](double f) { return c.Z(f).imag(); };
    ExactPoints p{};
    p.fs = Bisect(X, fr * (1 - 1e-5), (fr + faNear) / 2);
    p.fa = Bisect(X, (fr + faNear) / 2, faNear + (faNear - fr) / 2);
    p.Rs0 = c.Z(p.fs).real();
    p.fLow = Bisect([&](double f) { return GammaPhase(c.Z(f)) + 45; }, p.fs * (1 - 2e-4), p.fs);
    p.fHi = Bisect([&](double f) { return GammaPhase(c.Z(f)) - 45; }, p.fs * (1 + 1e-9),
                   p.fs * (1 + 2e-4));
    return p;
}

std::string Number(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A version 1 file in MHz, real and imaginary parts: S11 for a one-port file; S11, S21, S12, S22
// of the crystal in series between the ports for a two-port file.
QString WriteSweep(const QString& path, const Crystal& c, double fromHz, double toHz, int points) {
    const bool twoPort = path.endsWith(QStringLiteral(".s2p"));
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << "! synthetic crystal\n# MHz S RI R 50\n";
    for (int i = 0; i < points; ++i) {
        const double f = fromHz + (toHz - fromHz) * i / (points - 1);
        const Complex z = c.Z(f);
        out << Number(f / 1e6);
        if (twoPort) {
            const Complex s21 = 100.0 / (100.0 + z);
            const Complex s11 = z / (100.0 + z);
            for (Complex s : {s11, s21, s21, s11})
                out << ' ' << Number(s.real()) << ' ' << Number(s.imag());
        } else {
            const Complex s11 = (z - 50.0) / (z + 50.0);
            out << ' ' << Number(s11.real()) << ' ' << Number(s11.imag());
        }
        out << '\n';
    }
    return path;
}

QString BoxText(const TNumIO2* box) {
    return box->Text();
}

// Straight to the chart: the offscreen platform gives a moved pointer to whichever window it
// takes for the top one, and the Sweep window lies over the main window.
void MoveMouse(QWidget* chart, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), chart->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &move);
}

} // namespace

class TestSweepWindow : public QObject, public test::MainWindowFixture {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_folder;

    QString Path(const QString& name) const { return m_folder->filePath(name); }

    QString OneSweep(const Crystal& c = kDefaultCrystal, const QString& name = "crystal.s1p") {
        // About 90 points across the +-45 degree band and 20 across the parallel resonance.
        return WriteSweep(Path(name), c, 12.99e6, 13.02e6, 4001);
    }

    QStringList BoxTexts() const {
        QStringList texts;
        for (const TNumIO2* box : {m_window->niofLow, m_window->niofHi, m_window->nioRs0,
                                   m_window->niofs, m_window->niofa})
            texts.append(BoxText(box));
        return texts;
    }

    // Nothing was calculated: the results are all zero and the log holds only its header.
    void CheckNothingCalculated() {
        QCOMPARE(m_window->numLabRm->DisplayText(), QStringLiteral("0.000000"));
        QCOMPARE(m_window->nlFreq->DisplayText(), QStringLiteral("0.0"));
        QCOMPARE(m_window->Results().Cm, 0.0);
        QCOMPARE(m_window->memQuarvo->toPlainText(),
                 QStringLiteral("Sample #;fs;Rm;Cm;Lm;Q;fa;C0\n"));
        QCOMPARE(m_window->numSampleNo->Text(), QStringLiteral("1"));
    }

    void CheckBoxesHold(const ExactPoints& exact, double frequencyTolerance) {
        const QRegularExpression nineDecimals(QStringLiteral("^\\d+\\.\\d{9}$"));
        const QRegularExpression sixDecimals(QStringLiteral("^\\d+\\.\\d{6}$"));
        const std::pair<TNumIO2*, double> frequencies[] = {{m_window->niofLow, exact.fLow},
                                                           {m_window->niofHi, exact.fHi},
                                                           {m_window->niofs, exact.fs},
                                                           {m_window->niofa, exact.fa}};
        for (const auto& [box, hz] : frequencies) {
            QVERIFY2(nineDecimals.match(box->Text()).hasMatch(), qPrintable(box->Text()));
            QVERIFY2(std::abs(box->GetNioValue() * 1e6 - hz) < frequencyTolerance,
                     qPrintable(box->Text() + QStringLiteral(" against ") +
                                QString::number(hz / 1e6, 'f', 9)));
        }
        QVERIFY2(sixDecimals.match(m_window->nioRs0->Text()).hasMatch(),
                 qPrintable(m_window->nioRs0->Text()));
        QVERIFY(std::abs(m_window->nioRs0->GetNioValue() - exact.Rs0) < 0.01);
    }

    void Drop(QWidget* target, const QStringList& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        mime.setUrls(urls);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());
    }

    // Chart items of one class.
    std::vector<TrcChartItem> Items(int classNumber, TrcItemKind kind) const {
        std::vector<TrcChartItem> items;
        const TRChart* chart = m_window->frmSweep->rcSweep;
        for (int i = 0; i < chart->NumItems(); ++i) {
            const TrcChartItem item = chart->GetItemParams(i);
            if (item.ClassNumber == classNumber && item.Kind == kind)
                items.push_back(item);
        }
        return items;
    }

private slots:
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        StartMainWindow();
    }

    void cleanup() {
        FinishMainWindow();
        m_folder.reset();
    }

    void loadFillsTheBoxesAndCalculatesNothing() {
        const QString file = OneSweep();
        m_window->numSampleNo->SetNioText(QStringLiteral("1"));
        m_window->LoadSweepFiles({file});
        CheckBoxesHold(ExactPointsOf(kDefaultCrystal), 2.0);
        CheckNothingCalculated();
        QCOMPARE(m_window->size(), QSize(476, 543));
        QVERIFY(m_window->frmSweep != nullptr);
        QVERIFY(m_window->frmSweep->isVisible());
        QCOMPARE(m_window->frmSweep->parentWidget(), m_window.get());
        QVERIFY(m_window->actShowSweep->isEnabled());

        // Calculate then reads the boxes as typed.
        const QStringList texts = BoxTexts();
        QTest::mouseClick(m_window->btnS2, Qt::LeftButton);
        QVERIFY(m_window->Results().Rm > 31 && m_window->Results().Rm < 31.3);
        QCOMPARE(BoxTexts(), texts);
    }

    void ctrlOOpensTheChooserForOneOrTwoFiles() {
        const QString file = OneSweep();
        QStringList filters;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        bool native = true;
        m_answerer->Expect([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog != nullptr);
            filters = dialog->nameFilters();
            mode = dialog->fileMode();
            native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            dialog->selectFile(file);
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier);
        QTRY_VERIFY(m_answerer->AllAnswered());
        QCOMPARE(mode, QFileDialog::ExistingFiles);
        QVERIFY(!native);
        QCOMPARE(filters.size(), 2);
        QVERIFY(filters[0].contains(QStringLiteral("*.s1p")) &&
                filters[0].contains(QStringLiteral("*.s2p")));
        QVERIFY(filters[1].contains(QStringLiteral("(*)")));
        CheckBoxesHold(ExactPointsOf(kDefaultCrystal), 2.0);

        // Cancelled, nothing changes.
        const QStringList texts = BoxTexts();
        m_answerer->Expect([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        m_window->actLoadSweep->trigger();
        QCOMPARE(BoxTexts(), texts);
    }

    void groupMenuOffersLoadAndShow() {
        for (QGroupBox* group : {m_window->GroupBox1, m_window->GroupBox2}) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(150, 8),
                                    group->mapToGlobal(QPoint(150, 8)));
            QApplication::sendEvent(group, &event);
            QMenu* menu = m_window->pumMeasuringPoints;
            QTRY_VERIFY(menu->isVisible());
            QCOMPARE(menu->actions().size(), 3);
            QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Load sweep file\u2026"));
            QCOMPARE(menu->actions()[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
            QCOMPARE(menu->actions()[1]->text(), QStringLiteral("Show sweep"));
            QCOMPARE(menu->actions()[2]->text(), QStringLiteral("Add fit to log"));
            QVERIFY(!menu->actions()[1]->isEnabled()); // nothing loaded yet
            QVERIFY(!menu->actions()[2]->isEnabled());
            menu->hide();
        }
    }

    // Two sweeps of one crystal, narrow and wide, dropped on the window or on one of its boxes.
    void dropTwoSweeps_data() {
        QTest::addColumn<QString>("on");
        QTest::newRow("on the window") << QString();
        QTest::newRow("on a measuring-point box") << QStringLiteral("box");
        QTest::newRow("on the stored samples") << QStringLiteral("memo");
    }
    void dropTwoSweeps() {
        QFETCH(QString, on);
        const QString narrow =
            WriteSweep(Path("narrow.s1p"), kDefaultCrystal, 12.9960e6, 12.9972e6, 401);
        const QString wide = WriteSweep(Path("wide.s1p"), kDefaultCrystal, 12.99e6, 13.02e6, 3001);
        QWidget* target = m_window.get();
        if (on == QStringLiteral("box"))
            target = m_window->niofLow->Box();
        else if (on == QStringLiteral("memo"))
            target = m_window->memQuarvo->viewport();
        Drop(target, {narrow, wide});
        CheckBoxesHold(ExactPointsOf(kDefaultCrystal), 5.0);
        CheckNothingCalculated();
        QCOMPARE(m_window->frmSweep->Analysis().Sweeps.size(), std::size_t(2));
        QCOMPARE(m_window->frmSweep->lblFiles->text(), QStringLiteral("narrow.s1p, wide.s1p"));
    }

    // The boxes are emptied: they held the points of no crystal or of the one loaded before.
    void badFileShowsTheErrorAndEmptiesTheBoxes_data() {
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
        QFile file(Path("bad.s1p"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content.toUtf8());
        file.close();
        const QStringList empty(5, QString());
        ModalAnswerer::Seen seen;
        m_answerer->Expect(ModalAnswerer::PressOk(&seen));
        m_window->LoadSweepFiles({file.fileName()});
        QVERIFY2(seen.Text.contains(QStringLiteral("bad.s1p") + where), qPrintable(seen.Text));
        QCOMPARE(seen.Icon, QMessageBox::Critical);
        QCOMPARE(BoxTexts(), empty);
        QVERIFY(m_window->frmSweep == nullptr || !m_window->frmSweep->HasSweep());
        QVERIFY(!m_window->actShowSweep->isEnabled());
        CheckNothingCalculated();

        // A later bad file leaves a loaded sweep shown as it was.
        m_window->LoadSweepFiles({OneSweep()});
        m_answerer->Expect(ModalAnswerer::PressOk(&seen));
        m_window->LoadSweepFiles({file.fileName()});
        QCOMPARE(BoxTexts(), empty);
        QCOMPARE(m_window->frmSweep->lblFiles->text(), QStringLiteral("crystal.s1p"));
    }

    void moreThanTwoFilesAreRefused() {
        const QString file = OneSweep();
        const QStringList texts = BoxTexts();
        ModalAnswerer::Seen seen;
        m_answerer->Expect(ModalAnswerer::PressOk(&seen));
        Drop(m_window.get(), {file, file, file});
        QCOMPARE(seen.Text, QStringLiteral("Load one sweep file, or two sweeps of one crystal."));
        QCOMPARE(BoxTexts(), texts);
    }

    // Rm above 70.7 ohm: no points 1 and 3. The sweep stays loaded and shown with the message,
    // and the boxes are empty.
    void lossyCrystalStaysShownWithTheError() {
        ModalAnswerer::Seen seen;
        m_answerer->Expect(ModalAnswerer::PressOk(&seen));
        m_window->LoadSweepFiles({OneSweep(kLossyCrystal, "lossy.s1p")});
        QVERIFY2(seen.Text.contains(QStringLiteral("70.7")), qPrintable(seen.Text));
        QCOMPARE(BoxTexts(), QStringList(5, QString()));
        CheckNothingCalculated();
        TfrmSweep* sweep = m_window->frmSweep;
        QVERIFY(sweep->isVisible());
        QVERIFY(sweep->HasSweep());
        QVERIFY(m_window->actShowSweep->isEnabled());
        QVERIFY(sweep->lblPoints->text().contains(QStringLiteral("70.7")));
        // The fit still holds and gets its table, without four-point values.
        QVERIFY2(sweep->tblFit->isVisibleTo(sweep), qPrintable(sweep->lblFitError->text()));
        QCOMPARE(sweep->tblFit->item(0, 2)->text(), QStringLiteral("-"));
        QVERIFY(sweep->lblFitNote->text().contains(QStringLiteral("No four-point results")));
        QVERIFY(std::abs(sweep->tblFit->item(0, 1)->text().toDouble() - 90) < 0.1);
    }

    void sweepWindowMarksThePointsAndReadsOut() {
        m_window->LoadSweepFiles({OneSweep()});
        TfrmSweep* sweep = m_window->frmSweep;
        QVERIFY(QTest::qWaitForWindowExposed(sweep));
        QCOMPARE(sweep->windowTitle(), QStringLiteral("Sweep"));
        const auto& points = sweep->Analysis().Points.Points;

        // Crosses on R, X and phase at each point, and the numbers (1) to (4).
        const auto marks = Items(20, tkMarkAt);
        QCOMPARE(marks.size(), std::size_t(12));
        const auto numbers = Items(20, tkTextAt);
        QCOMPARE(numbers.size(), std::size_t(4));
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(numbers[k].Text, QStringLiteral("(%1)").arg(k + 1));
            QCOMPARE(numbers[k].x, points[k].Frequency / 1e6);
            QCOMPARE(marks[3 * k].y, points[k].R);
            QCOMPARE(marks[3 * k + 1].y, points[k].X);
            QCOMPARE(marks[3 * k + 2].Axis, 1);
            QVERIFY(std::abs(marks[3 * k + 2].y - (k == 0   ? -45
                                                   : k == 2 ? 45
                                                            : marks[3 * k + 2].y)) < 1e-3);
        }
        // The series view holds points 1 to 3; point 4 lies beyond it.
        const TRChart* chart = sweep->rcSweep;
        QVERIFY(chart->XScale().Min <= points[0].Frequency / 1e6);
        QVERIFY(chart->XScale().Max >= points[2].Frequency / 1e6);
        QVERIFY(chart->XScale().Max < points[3].Frequency / 1e6);
        QCOMPARE(chart->Y2Scale().Min, -180.0);

        // The pointer on point 2's R: the readout shows the sweep point nearest it.
        const QPointF pixel = chart->ScaleToPixel(points[1].Frequency / 1e6, points[1].R);
        MoveMouse(sweep->rcSweep, QPoint(0, 0));
        QVERIFY(sweep->StatusPanelText(0).isEmpty()); // outside the plotting area
        MoveMouse(sweep->rcSweep, pixel.toPoint());
        QVERIFY(!sweep->StatusPanelText(0).isEmpty());
        const double readFrequency =
            sweep->StatusPanelText(0).remove(QStringLiteral(" MHz")).toDouble();
        QVERIFY2(std::abs(readFrequency - points[1].Frequency / 1e6) < 5e-5,
                 qPrintable(sweep->StatusPanelText(0)));
        QVERIFY2(sweep->StatusPanelText(1).startsWith(QStringLiteral("R 31.")),
                 qPrintable(sweep->StatusPanelText(1)));
        QVERIFY(sweep->StatusPanelText(1).contains(QStringLiteral(" deg")));
        const TrcChartItem last = chart->GetItemParams(chart->NumItems() - 1);
        QCOMPARE(last.Kind, tkMarkAt);
        QCOMPARE(last.ClassNumber, 30);
        // Many moves leave one readout mark.
        const int items = chart->NumItems();
        for (int dx = 0; dx < 20; dx += 4)
            MoveMouse(sweep->rcSweep, pixel.toPoint() + QPoint(dx, 0));
        QCOMPARE(chart->NumItems(), items);

        // The whole sweep reaches point 4.
        sweep->cbView->setCurrentIndex(1);
        QVERIFY(chart->XScale().Max >= points[3].Frequency / 1e6);
        QVERIFY(chart->XScale().Min <= 12.99);
    }

    void fixtureSwitchExtractsAgain() {
        const QString file =
            WriteSweep(Path("through.s2p"), kDefaultCrystal, 12.99e6, 13.02e6, 4001);
        m_window->LoadSweepFiles({file});
        TfrmSweep* sweep = m_window->frmSweep;
        QVERIFY(sweep->rbSeries->isChecked());
        const ExactPoints exact = ExactPointsOf(kDefaultCrystal);
        CheckBoxesHold(exact, 2.0);
        const QStringList series = BoxTexts();

        // Read as reflection, the through fixture's S11 is the crystal plus 50 ohm: Rs is then
        // above 70.7 ohm, the boxes are emptied (they held the other fixture's points), the
        // window says why.
        QTest::mouseClick(sweep->rbReflection, Qt::LeftButton);
        QVERIFY(sweep->rbReflection->isChecked());
        QVERIFY(!sweep->Analysis().Points.Ok());
        QVERIFY(std::abs(sweep->Analysis().Points.Points[1].R - (exact.Rs0 + 50)) < 0.05);
        QVERIFY(sweep->lblPoints->text().contains(QStringLiteral("70.7")));
        QCOMPARE(BoxTexts(), QStringList(5, QString()));

        // Back to series-through: found again, and the boxes follow.
        m_window->btnS1Click();
        QTest::mouseClick(sweep->rbSeries, Qt::LeftButton);
        QVERIFY(sweep->Analysis().Points.Ok());
        QCOMPARE(BoxTexts(), series);
        CheckNothingCalculated();
    }

    void oneportFileRefusesTheThroughFixture() {
        m_window->LoadSweepFiles({OneSweep()});
        TfrmSweep* sweep = m_window->frmSweep;
        QVERIFY(sweep->rbReflection->isChecked());
        const QStringList texts = BoxTexts();
        ModalAnswerer::Seen seen;
        m_answerer->Expect(ModalAnswerer::PressOk(&seen));
        QTest::mouseClick(sweep->rbSeries, Qt::LeftButton);
        QVERIFY2(seen.Text.contains(QStringLiteral("crystal.s1p")), qPrintable(seen.Text));
        QVERIFY(sweep->rbReflection->isChecked());
        QVERIFY(sweep->Analysis().Points.Ok());
        QCOMPARE(BoxTexts(), texts);
    }

    void chartAndTableGoToTheClipboard() {
        m_window->LoadSweepFiles({OneSweep()});
        TfrmSweep* sweep = m_window->frmSweep;
        QGuiApplication::clipboard()->clear();
        QCOMPARE(sweep->Copytoclipboard1->text(), QStringLiteral("Copy to clip board"));
        sweep->Copytoclipboard1->trigger();
        const QImage picture = QGuiApplication::clipboard()->image();
        QCOMPARE(picture.size(), sweep->rcSweep->size() * sweep->rcSweep->devicePixelRatioF());

        QTest::mouseClick(sweep->btnCopyTable, Qt::LeftButton);
        const QString text = QGuiApplication::clipboard()->text();
        QCOMPARE(text, sweep->TableText());
        const QStringList lines = text.split(u'\n');
        QCOMPARE(lines[0], QStringLiteral("\tFit\tFour-point\tDifference, %"));
        const QStringList names = {"Rm, ohm", "Lm, mH", "Cm, fF", "C0, pF",
                                   "fs, Hz",  "fa, Hz", "Q"};
        for (int r = 0; r < names.size(); ++r) {
            const QStringList cells = lines[r + 1].split(u'\t');
            QCOMPARE(cells.size(), 4);
            QCOMPARE(cells[0], names[r]);
            // The table shows the same as the text.
            for (int c = 1; c < 4; ++c)
                QCOMPARE(sweep->tblFit->item(r, c)->text(), cells[c]);
        }
        // The fit finds the crystal; the four-point Lm is the rule of thumb's, about 15 % off.
        QVERIFY(std::abs(lines[1].split(u'\t')[1].toDouble() - kDefaultCrystal.Rm) < 1e-3);
        QVERIFY(std::abs(lines[2].split(u'\t')[1].toDouble() - kDefaultCrystal.Lm * 1e3) < 1e-3);
        QVERIFY(std::abs(lines[2].split(u'\t')[3].toDouble()) > 5);
        QVERIFY(text.contains(QStringLiteral("centre frequency")));
        QVERIFY(sweep->lblFitNote->text().contains(QStringLiteral("centre frequency")));
        // The fitted model is drawn over the measured curves.
        QVERIFY(!Items(10, tkLineTo).empty());
        QCOMPARE(Items(10, tkLineTo).front().Style, Qt::DotLine);
    }

    void failedFitShowsItsMessageInTheTablesPlace() {
        // A plain 20 ohm resistor in series with 10 pF: no resonance at all.
        const QString path = Path("resistor.s1p");
        {
            std::ofstream out(path.toStdString(), std::ios::binary);
            out << "# MHz Z RI R 50\n";
            for (int i = 0; i <= 200; ++i) {
                const double f = 12.99 + 0.03 * i / 200;
                out << Number(f) << " 20 " << Number(-1 / (2 * std::numbers::pi * f * 1e6 * 1e-11))
                    << '\n';
            }
        }
        ModalAnswerer::Seen seen;
        m_answerer->Expect(ModalAnswerer::PressOk(&seen));
        m_window->LoadSweepFiles({path});
        TfrmSweep* sweep = m_window->frmSweep;
        QVERIFY(!sweep->Analysis().Fit.Ok());
        QVERIFY(!sweep->tblFit->isVisibleTo(sweep));
        QVERIFY(sweep->lblFitError->isVisibleTo(sweep));
        QVERIFY(sweep->lblFitError->text().contains(
            QString::fromStdString(sweep->Analysis().Fit.Error)));
        QTest::mouseClick(sweep->btnCopyTable, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), sweep->lblFitError->text() + u'\n');
        QVERIFY(Items(10, tkLineTo).empty());
    }

    // Centred over the main window the first time, then where the user left it.
    void sweepWindowKeepsItsPlace() {
        m_window->LoadSweepFiles({OneSweep()});
        TfrmSweep* sweep = m_window->frmSweep;
        const QRect main = m_window->frameGeometry();
        const QRect own = sweep->frameGeometry();
        const QRect desktop = m_window->screen()->availableVirtualGeometry();
        QCOMPARE(own.left(),
                 std::max(main.left() + (main.width() - own.width()) / 2, desktop.left()));
        QCOMPARE(own.top(),
                 std::max(main.top() + (main.height() - own.height()) / 2, desktop.top()));
        sweep->move(own.topLeft() + QPoint(40, 30));
        const QPoint moved = sweep->pos();
        sweep->close();
        QVERIFY(!sweep->isVisible());
        m_window->actShowSweep->trigger();
        QVERIFY(sweep->isVisible());
        QCOMPARE(sweep->pos(), moved);
        m_window->LoadSweepFiles({OneSweep()});
        QCOMPARE(sweep->pos(), moved);
        QCOMPARE(m_window->findChildren<TfrmSweep*>().size(), 1);
    }
};

QTEST_MAIN(TestSweepWindow)
#include "sweep_window_test.moc"

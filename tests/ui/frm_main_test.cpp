// The main window driven as a user drives it, offscreen.
#include "log/samplelog.h"
#include "tests/support/environment.h"
#include "ui/startup.h"
#include "ui/u_frmHelp.h"
#include "ui/u_frmMain.h"
#include "ui/u_frmPulling.h"
#include "ui/u_frmTS.h"
#include "ui/widgets/numio2.h"
#include "ui/widgets/numlab.h"
#include "ui_test_fixture.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QtMath>
#include <QtTest>
#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace quarvo;
using test::ModalAnswerer;

namespace {

// The log's header row. It always uses semicolons, whereas a row's separator depends on the
// locale: commas in DefaultRowRest, semicolons in CommaRow.
const QString Header = QStringLiteral("Sample #;fs;Rm;Cm;Lm;Q;fa;C0");
// The row of the default entries under a full-stop locale, after the sample number.
const QString DefaultRowRest =
    QStringLiteral(",12996599.000,31.164,5.014,29.907,78367.0,13010974.000,2.265");
// The default row under a decimal-comma locale: decimal commas, with semicolons between the
// fields.
const QString CommaRow =
    QStringLiteral("1;12996599,000;31,164;5,014;29,907;78367,0;13010974,000;2,265");

// The sample log's text as a QString, including its CR LF line ends.
QString LogText(TfrmMain& window) {
    return QString::fromStdString(window.SampleLog().Text());
}

// The memo as the log's text: its lines joined by CR LF.
QString MemoAsLog(const TfrmMain& window) {
    // toPlainText joins lines with "\n". Turning each into CR LF makes the memo comparable with
    // the log, which must equal it after every change.
    return window.memQuarvo->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

} // namespace

// MainWindowFixture provides m_window, m_answerer and the start and finish of the main window that
// init and cleanup call.
class TestFrmMain : public QObject, public test::MainWindowFixture {
    Q_OBJECT

private:
    // This folder lives as long as the test object, not just one function. A path that a data
    // function builds in it stays valid when the test function runs.
    QTemporaryDir m_tempFolder;

    // Maps a data row's box name to the main window's box through a pointer to member. An unknown
    // name gives nullptr, which the callers use without a check, so rows must use one of these six
    // names.
    TNumIO2* Box(const QString& name) {
        const std::pair<const char*, TNumIO2 * TfrmMain::*> boxes[] = {
            {"niofLow", &TfrmMain::niofLow}, {"niofHi", &TfrmMain::niofHi},
            {"nioRs0", &TfrmMain::nioRs0},   {"niofs", &TfrmMain::niofs},
            {"niofa", &TfrmMain::niofa},     {"numSampleNo", &TfrmMain::numSampleNo}};
        for (const auto& [boxName, member] : boxes)
            if (name == QLatin1String(boxName))
                return (*m_window).*member;
        return nullptr;
    }

    // A real mouse click, so the button's own click path and focus change happen as for a user.
    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // The seven result labels with what they show.
    QStringList ResultTexts() {
        // The order Rm, Cm, Lm, fs, Q, fa, C0 is the order of every expected result list below.
        QStringList texts;
        for (TNumLab* label : {m_window->numLabRm, m_window->numLabCm, m_window->numLabLm,
                               m_window->nlFreq, m_window->numLabQ, m_window->nlfa, m_window->nlC0})
            texts.append(label->DisplayText());
        return texts;
    }

private slots:
    void init() { StartMainWindow(); }
    void cleanup() { FinishMainWindow(); }

    void startUp() {
        TfrmMain& w = *m_window;
        QCOMPARE(w.windowTitle(), QStringLiteral("Quarvo motional parameters"));
        QCOMPARE(w.size(), QSize(476, 543));
        // A fixed-size window: its minimum and maximum sizes are the same.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QCOMPARE(w.niofLow->Text(), QStringLiteral("12.996250"));
        QCOMPARE(w.niofHi->Text(), QStringLiteral("12.996948"));
        QCOMPARE(w.nioRs0->Text(), QStringLiteral("31.164220"));
        QCOMPARE(w.niofs->Text(), QStringLiteral("12.996597"));
        QCOMPARE(w.niofa->Text(), QStringLiteral("13.010974"));
        QCOMPARE(w.numSampleNo->Text(), QStringLiteral("1"));
        // At start each result shows zero with its own number of decimals: one for fs and Q, three
        // for fa, six for the rest.
        QCOMPARE(ResultTexts(), (QStringList{"0.000000", "0.000000", "0.000000", "0.0", "0.0",
                                             "0.000", "0.000000"}));
        // The memo starts with the header and a line break. The log holds the same text with CR
        // LF.
        QCOMPARE(w.memQuarvo->toPlainText(), Header + u'\n');
        QCOMPARE(LogText(w), Header + QStringLiteral("\r\n"));
        QCOMPARE(w.Memo1->toPlainText(), QStringLiteral("Memo1"));
        QCOMPARE(w.nlQuarvoDiff->RightText(), QStringLiteral("MHz"));
        QCOMPARE(w.nlQuarvoDiff->DisplayText(), QStringLiteral("0.000000"));
        // The three secondary windows already exist, hidden, and each has the main window as its
        // parent.
        QVERIFY(!w.frmTS->isVisible());
        QVERIFY(!w.frmPulling->isVisible());
        QVERIFY(!w.frmHelp->isVisible());
        QCOMPARE(w.frmTS->parentWidget(), &w);
        QCOMPARE(w.frmPulling->parentWidget(), &w);
        QCOMPARE(w.frmHelp->parentWidget(), &w);
    }

    void layout() {
        TfrmMain& w = *m_window;
        // Geometries are relative to each control's parent, so controls inside the group boxes and
        // Panel1 have small coordinates. Label1 takes its size from itself, so only its position
        // is checked.
        const std::pair<QWidget*, QRect> controls[] = {
            {w.GroupBox1, {8, 8, 297, 161}},
            {w.GroupBox2, {8, 175, 297, 57}},
            {w.niofLow, {5, 23, 285, 28}},
            {w.niofHi, {5, 57, 285, 28}},
            {w.nioRs0, {5, 91, 285, 28}},
            {w.niofs, {4, 125, 286, 28}},
            {w.niofa, {4, 22, 286, 28}},
            {w.numSampleNo, {19, 260, 72, 24}},
            {w.numLabRm, {18, 290, 162, 24}},
            {w.numLabCm, {18, 320, 162, 24}},
            {w.numLabLm, {18, 350, 162, 24}},
            {w.nlFreq, {18, 380, 162, 24}},
            {w.numLabQ, {18, 410, 134, 24}},
            {w.nlfa, {18, 440, 162, 24}},
            {w.nlC0, {18, 470, 143, 24}},
            {w.memQuarvo, {167, 373, 287, 91}},
            {w.btnS1, {329, 207, 125, 25}},
            {w.btnS2, {402, 470, 52, 24}},
            {w.btnClose, {402, 501, 52, 24}},
            {w.btnSaveQuarvo, {329, 501, 67, 24}},
            {w.btnPull, {248, 501, 75, 24}},
            {w.btnTS, {167, 501, 75, 24}},
            {w.Button1, {379, 8, 75, 25}},
            {w.Image1, {186, 260, 268, 102}},
            {w.Panel1, {488, 8, 257, 204}},
            {w.Memo1, {488, 350, 278, 81}},
            {w.nlQuarvo1, {4, 13, 168, 18}},
            {w.nlQuarvo2, {4, 31, 167, 18}},
            {w.nlQuarvoDiff, {4, 50, 168, 18}},
            {w.nlQuarvoPHRL1, {176, 13, 53, 18}},
            {w.nlQuarvoPHRL2, {176, 32, 53, 18}},
            {w.nlQuarvoPHRLDiff, {176, 50, 53, 18}},
            {w.NumLab4, {34, 71, 162, 20}},
            {w.NumLab1, {34, 93, 162, 20}},
            {w.NumLab2, {34, 116, 162, 20}},
            {w.NumLab3, {34, 139, 162, 20}},
            {w.numLabQuarvoRs, {34, 161, 162, 21}},
            {w.Label1, {187, 1, w.Label1->width(), w.Label1->height()}}};
        for (const auto& [control, geometry] : controls)
            QCOMPARE(control->geometry(), geometry);
        // Image1's size hint is the 256 x 102 circuit picture, although its geometry is 268 pixels
        // wide.
        QCOMPARE(w.Image1->sizeHint(), QSize(256, 102));
    }

    void buttonCaptions() {
        TfrmMain& w = *m_window;
        QCOMPARE(w.btnS1->text(), QStringLiteral("Clear entries"));
        QCOMPARE(w.btnS2->text(), QStringLiteral("Calculate"));
        QCOMPARE(w.btnClose->text(), QStringLiteral("&Exit"));
        QCOMPARE(w.btnSaveQuarvo->text(), QStringLiteral("Save stored"));
        QCOMPARE(w.btnPull->text(), QStringLiteral("Pulling range"));
        QCOMPARE(w.btnTS->text(), QStringLiteral("Trim sens"));
        QCOMPARE(w.Button1->text(), QStringLiteral("Howto?"));
        QCOMPARE(w.GroupBox1->title(), QStringLiteral("Measuring point 1, 2 and 3"));
        QCOMPARE(w.GroupBox2->title(), QStringLiteral("Measuring point 4"));
    }

    // Tab visits the memos and buttons in this order and never enters a numeric box.
    void tabOrder() {
        TfrmMain& w = *m_window;
        const QList<QWidget*> expected{w.memQuarvo, w.btnS1, w.btnS2, w.btnClose, w.btnSaveQuarvo,
                                       w.btnPull,   w.btnTS, w.Memo1, w.Button1};
        QList<QWidget*> visited;
        // The focus chain is circular, so the walk ends on reaching the window again. Widgets kept
        // are the ones Tab stops at: enabled, tab-focusable and not handing focus to a proxy.
        for (QWidget* next = w.nextInFocusChain(); next != &w; next = next->nextInFocusChain())
            if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() &&
                next->focusProxy() == nullptr)
                visited.append(next);
        QCOMPARE(visited, expected);
    }

    void calculateWithDefaults() {
        TfrmMain& w = *m_window;
        Click(w.btnS2);
        // The results of the default entries, which also become the log row in DefaultRowRest.
        QCOMPARE(ResultTexts(), (QStringList{"31.164220", "5.014189", "29.907499", "12996599.0",
                                             "78367.0", "13010974.000", "2.265440"}));
        // 12.996948 - 12.996250 MHz = 0.000698 MHz, shown as 0.698000 in kHz; at start the same
        // label read MHz.
        QCOMPARE(w.nlQuarvoDiff->DisplayText(), QStringLiteral("0.698000"));
        QCOMPARE(w.nlQuarvoDiff->RightText(), QStringLiteral("kHz"));
        QCOMPARE(w.nlQuarvo1->DisplayText(), QStringLiteral("12.996250"));
        // The phases are -45 and +45 degrees, which gives the 90-degree difference and matches
        // Memo1 below.
        QCOMPARE(w.nlQuarvoPHRL1->DisplayText(), QStringLiteral("-45.0"));
        QCOMPARE(w.nlQuarvoPHRLDiff->DisplayText(), QStringLiteral("90.0"));
        QCOMPARE(w.NumLab1->DisplayText(), QStringLiteral("13.011"));
        // NumLab3 shows the 12345 that Memo1 also reports as X.
        QCOMPARE(w.NumLab3->DisplayText(), QStringLiteral("12345.000000"));
        QCOMPARE(w.NumLab4->DisplayText(), QStringLiteral("0.000"));
        QCOMPARE(w.Memo1->toPlainText(),
                 QStringLiteral("Phase low: -45\nPhase high: 45\nRs: 31.16422\nX: 12345"));
        const QString firstRow = QStringLiteral("1") + DefaultRowRest + QStringLiteral("\r\n");
        QCOMPARE(LogText(w), Header + QStringLiteral("\r\n") + firstRow);
        QCOMPARE(MemoAsLog(w), LogText(w));
        // Each calculation appends one row and advances the sample number by one.
        QCOMPARE(w.numSampleNo->Text(), QStringLiteral("2"));

        // The second calculation appends row 2 after row 1, and the memo still mirrors the log.
        Click(w.btnS2);
        QCOMPARE(LogText(w), Header + QStringLiteral("\r\n") + firstRow + QStringLiteral("2") +
                                 DefaultRowRest + QStringLiteral("\r\n"));
        QCOMPARE(MemoAsLog(w), LogText(w));
        QCOMPARE(w.numSampleNo->Text(), QStringLiteral("3"));
        // Calculate never changes the measuring points.
        QCOMPARE(w.niofLow->Text(), QStringLiteral("12.996250"));
    }

    void clearEntriesThenCalculate() {
        TfrmMain& w = *m_window;
        Click(w.btnS2);
        const QString logBefore = LogText(w);
        // Clear entries empties only the five measuring-point boxes. The sample number and the
        // shown results stay as they were.
        Click(w.btnS1);
        for (TNumIO2* box : {w.niofLow, w.niofHi, w.nioRs0, w.niofs, w.niofa}) {
            QCOMPARE(box->Text(), QString());
            // An empty box is not out of range, so it is not coloured.
            QVERIFY(!box->IsOutOfRange());
        }
        QCOMPARE(w.numSampleNo->Text(), QStringLiteral("2"));
        QCOMPARE(ResultTexts().first(), QStringLiteral("31.164220"));

        ModalAnswerer::Seen seen;
        // One critical box is expected. PressOk records its text, title, icon and button count,
        // then presses OK.
        m_answerer->Expect(ModalAnswerer::PressOk(&seen));
        Click(w.btnS2);
        // Calculating from empty boxes fails with this text, in a box titled with the
        // application's display name and carrying one button.
        QCOMPARE(seen.Text, QStringLiteral("Invalid floating point operation."));
        QCOMPARE(seen.Title, QApplication::applicationDisplayName());
        QCOMPARE(seen.Icon, QMessageBox::Critical);
        QCOMPARE(seen.Buttons, 1);
        // A failed calculation zeroes the results and shows Rs 0 in Memo1, but keeps the kHz unit,
        // writes no log row and keeps sample number 2.
        QCOMPARE(ResultTexts(), (QStringList{"0.000000", "0.000000", "0.000000", "0.0", "0.0",
                                             "0.000", "0.000000"}));
        QCOMPARE(w.nlQuarvoDiff->RightText(), QStringLiteral("kHz"));
        QCOMPARE(w.Memo1->toPlainText(),
                 QStringLiteral("Phase low: -45\nPhase high: 45\nRs: 0\nX: 12345"));
        QCOMPARE(LogText(w), logBefore);
        QCOMPARE(w.numSampleNo->Text(), QStringLiteral("2"));
    }

    void changingFsAloneChangesNothing() {
        TfrmMain& w = *m_window;
        Click(w.btnS2);
        const QStringList before = ResultTexts();
        // niofs is changed to 500 after a calculation, yet the results stay the same, so nothing
        // shown depends on that box.
        w.niofs->SetNioText(QStringLiteral("500"));
        Click(w.btnS2);
        QCOMPARE(ResultTexts(), before);
    }

    void typedKeys_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        // The decimal box accepts one separator, either '.' or ','. A sign is accepted only in
        // front of all digits, and letters, blanks and exponents are refused. Each refused key is
        // dropped and later keys still go in: "1a2" gives "12".
        const QString dec = QStringLiteral("niofLow");
        // The whole-number box takes only a leading sign and digits: "1.5" gives "15", and leading
        // zeros are kept as typed.
        const QString whole = QStringLiteral("numSampleNo");
        QTest::newRow("comma") << dec << "" << 0 << "12,5"
                               << "12,5" << 12.5;
        QTest::newRow("point") << dec << "" << 0 << "12.5"
                               << "12.5" << 12.5;
        QTest::newRow("sign and point first") << dec << "" << 0 << "-.5"
                                              << "-.5" << -0.5;
        QTest::newRow("trailing point") << dec << "" << 0 << "7."
                                        << "7." << 7.0;
        QTest::newRow("letter refused") << dec << "" << 0 << "1a2"
                                        << "12" << 12.0;
        QTest::newRow("blank refused") << dec << "" << 0 << "1 2"
                                       << "12" << 12.0;
        QTest::newRow("second point refused") << dec << "" << 0 << "1.2.3"
                                              << "1.23" << 1.23;
        // ',' is the one separator, so the later '.' is refused: "1,2.3" gives "1,23", read as
        // 1.23.
        QTest::newRow("mixed separators") << dec << "" << 0 << "1,2.3"
                                          << "1,23" << 1.23;
        QTest::newRow("sign after first refused") << dec << "" << 0 << "1-2+"
                                                  << "12" << 12.0;
        QTest::newRow("exponent refused") << dec << "" << 0 << "1e5"
                                          << "15" << 15.0;
        // A lone sign is kept as text but reads as 0.
        QTest::newRow("lone minus") << dec << "" << 0 << "-"
                                    << "-" << 0.0;
        QTest::newRow("second sign refused") << dec << "" << 0 << "+-"
                                             << "+" << 0.0;
        QTest::newRow("insert at caret") << dec << "12.5" << 2 << "3"
                                         << "123.5" << 123.5;
        // With the caret after "1" in "12.5", every key is refused: 'x' is a letter, '.' a second
        // separator, '-' not at the front. Text and caret stay.
        QTest::newRow("refused in middle") << dec << "12.5" << 1 << "x.-"
                                           << "12.5" << 12.5;
        QTest::newRow("sign before digits") << dec << "12.5" << 0 << "-"
                                            << "-12.5" << -12.5;
        QTest::newRow("whole signed") << whole << "" << 0 << "-12"
                                      << "-12" << -12.0;
        QTest::newRow("whole plus") << whole << "" << 0 << "+5"
                                    << "+5" << 5.0;
        QTest::newRow("whole point refused") << whole << "" << 0 << "1.5"
                                             << "15" << 15.0;
        QTest::newRow("whole comma refused") << whole << "" << 0 << "1,5"
                                             << "15" << 15.0;
        QTest::newRow("whole letter refused") << whole << "" << 0 << "x9"
                                              << "9" << 9.0;
        QTest::newRow("whole leading zeros") << whole << "" << 0 << "007"
                                             << "007" << 7.0;
    }

    void typedKeys() {
        QFETCH(QString, box);
        QFETCH(QString, start);
        QFETCH(int, caret);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(double, value);
        TNumIO2* io = Box(box);
        io->SetNioText(start);
        // Clicking first gives the box focus; the caret is set after the click, because the click
        // itself moves it.
        QTest::mouseClick(io->Box(), Qt::LeftButton);
        io->Box()->setCursorPosition(caret);
        QTest::keyClicks(io->Box(), keys);
        QCOMPARE(io->Text(), text);
        QCOMPARE(io->GetNioValue(), value);
        // When nothing was accepted, the caret must not have moved.
        if (text == start)
            QCOMPARE(io->Box()->cursorPosition(), caret);
    }

    void editingKeys() {
        TNumIO2* io = m_window->niofLow;
        io->SetNioText(QStringLiteral("12.5"));
        QTest::mouseClick(io->Box(), Qt::LeftButton);
        io->Box()->setCursorPosition(2);
        // Deleting the point leaves valid digits; deleting into a second point is impossible.
        QTest::keyClick(io->Box(), Qt::Key_Delete);
        // Caret 2 lies before the '.', so Delete removes it and leaves "125".
        QCOMPARE(io->Text(), QStringLiteral("125"));
        QTest::keyClick(io->Box(), Qt::Key_Backspace);
        // Backspace then removes the '2' before the caret, leaving "15".
        QCOMPARE(io->Text(), QStringLiteral("15"));
        QTest::keyClick(io->Box(), Qt::Key_Home);
        QTest::keyClicks(io->Box(), QStringLiteral("-"));
        // With the caret at the front, a '-' is accepted.
        QCOMPARE(io->Text(), QStringLiteral("-15"));
        QTest::keyClick(io->Box(), Qt::Key_End);
        QTest::keyClicks(io->Box(), QStringLiteral(",5"));
        // ",5" after the digits gives "-15,5", read as -15.5.
        QCOMPARE(io->GetNioValue(), -15.5);
    }

    void pasteIsValidatedToo() {
        TNumIO2* io = m_window->niofLow;
        io->SetNioText(QStringLiteral("12"));
        QTest::mouseClick(io->Box(), Qt::LeftButton);
        io->Box()->setCursorPosition(2);
        // A paste with two points would make the text invalid, so the whole paste is refused and
        // the caret stays at 2.
        QApplication::clipboard()->setText(QStringLiteral("3.4.5"));
        QTest::keyClick(io->Box(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(io->Text(), QStringLiteral("12"));
        QCOMPARE(io->Box()->cursorPosition(), 2);
        // ",75" pasted at the end is valid, so it goes in whole.
        QApplication::clipboard()->setText(QStringLiteral(",75"));
        QTest::keyClick(io->Box(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(io->Text(), QStringLiteral("12,75"));
    }

    // Enter in a box does nothing: no command runs, the text stays.
    void enterDoesNothing() {
        TNumIO2* io = m_window->niofLow;
        QTest::mouseClick(io->Box(), Qt::LeftButton);
        QTest::keyClick(io->Box(), Qt::Key_Return);
        QTest::keyClick(io->Box(), Qt::Key_Enter);
        // Return and Enter leave the default text, write no log row, and keep sample number 1.
        QCOMPARE(io->Text(), QStringLiteral("12.996250"));
        QCOMPARE(LogText(*m_window), Header + QStringLiteral("\r\n"));
        QCOMPARE(m_window->numSampleNo->Text(), QStringLiteral("1"));
    }

    void rangeColours_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("warning");
        // Negative Rs0 is out of range.
        QTest::newRow("negative") << "nioRs0"
                                  << "-1" << true;
        // niofa's range ends at 1000 inclusive: 1000 is fine and 1000.5 is not.
        QTest::newRow("above range") << "niofa"
                                     << "1000.5" << true;
        QTest::newRow("range end") << "niofa"
                                   << "1000" << false;
        // Zero, empty text and a lone minus are never coloured in the fLow box.
        QTest::newRow("zero") << "niofLow"
                              << "0" << false;
        QTest::newRow("empty") << "niofLow"
                               << "" << false;
        QTest::newRow("lone minus") << "niofLow"
                                    << "-" << false;
        // The sample number warns above 999 but not for -5000, so its check covers the top only.
        QTest::newRow("ref 999") << "numSampleNo"
                                 << "999" << false;
        QTest::newRow("ref 1000") << "numSampleNo"
                                  << "1000" << true;
        QTest::newRow("ref negative") << "numSampleNo"
                                      << "-5000" << false;
    }

    void rangeColours() {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(bool, warning);
        TNumIO2* io = Box(box);
        io->SetNioText(text);
        QCOMPARE(io->IsOutOfRange(), warning);
        const QPalette pal = io->Box()->palette();
        // Out-of-range text is red on a pale yellow base; in range it is black on white.
        QCOMPARE(pal.color(QPalette::Text), warning ? QColor(255, 0, 0) : QColor(Qt::black));
        QCOMPARE(pal.color(QPalette::Base), warning ? QColor(240, 255, 136) : QColor(Qt::white));
    }

    // Out-of-range values are only coloured: they reach the calculation as typed.
    void outOfRangeValueIsUsed() {
        TfrmMain& w = *m_window;
        w.nioRs0->SetNioText(QStringLiteral("-1"));
        Click(w.btnS2);
        // Rm shows the Rs0 typed, -1, although it is out of range, and Q comes out negative from
        // it.
        QCOMPARE(w.numLabRm->DisplayText(), QStringLiteral("-1.000000"));
        QVERIFY(w.Results().Q < 0);
    }

    void sampleNumbers_data() {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("rowStart");
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("nextWarning");
        // The row starts with the box text exactly as typed. The next number is its value plus
        // one, so 999 gives 1000, which is then coloured.
        QTest::newRow("999") << "999"
                             << "999,"
                             << "1000" << true;
        QTest::newRow("plus") << "+5"
                              << "+5,"
                              << "6" << false;
        QTest::newRow("leading zeros") << "007"
                                       << "007,"
                                       << "8" << false;
        // Empty text and a lone minus read as 0, so the next number is 1.
        QTest::newRow("empty") << ""
                               << ","
                               << "1" << false;
        QTest::newRow("lone minus") << "-"
                                    << "-,"
                                    << "1" << false;
    }

    void sampleNumbers() {
        QFETCH(QString, ref);
        QFETCH(QString, rowStart);
        QFETCH(QString, next);
        QFETCH(bool, nextWarning);
        TfrmMain& w = *m_window;
        w.numSampleNo->SetNioText(ref);
        Click(w.btnS2);
        // DefaultRowRest.mid(1) drops its leading comma, because rowStart already ends with one.
        const QString expected = Header + QStringLiteral("\r\n") + rowStart +
                                 DefaultRowRest.mid(1) + QStringLiteral("\r\n");
        QCOMPARE(LogText(w), expected);
        QCOMPARE(w.numSampleNo->Text(), next);
        QCOMPARE(w.numSampleNo->IsOutOfRange(), nextWarning);
    }

    // fa at the centre frequency makes C0 huge; a value that wide shows the overflow text.
    void hugeResultOverflows() {
        TfrmMain& w = *m_window;
        w.niofa->SetNioText(QStringLiteral("12.996599"));
        bool faulted = false;
        // Depending on rounding, this calculation can fault with a box instead. The box is
        // recorded and closed, and the test is then skipped.
        m_answerer->Expect([&faulted](QWidget* box) {
            faulted = true;
            box->close();
        });
        Click(w.btnS2);
        if (faulted)
            QSKIP("k - 1 came out exactly 0 here, which faults instead");
        // A new answerer discards the expectation that stayed unused when no box appeared.
        m_answerer = std::make_unique<ModalAnswerer>();
        // C0 of at least 1e12 in magnitude is too wide for the label, which shows the overflow
        // text; Cm is unaffected.
        QVERIFY(std::abs(w.Results().C0) >= 1e12);
        QCOMPARE(w.nlC0->DisplayText(), TNumLab::OverflowText);
        QCOMPARE(w.numLabCm->DisplayText(), QStringLiteral("5.014189"));
    }

    void decimalCommaLocale() {
        // The calculation and the log read the numeric locale from the environment.
        const auto locale = test::PinLocale("de_DE.UTF-8");
        // The locale object is held in a local, so the locale stays pinned for the rest of this
        // test.
        TfrmMain& w = *m_window;
        Click(w.btnS2);
        // The labels keep a full stop under the comma locale. Only the log row and Memo1 follow
        // the locale.
        QCOMPARE(ResultTexts(), (QStringList{"31.164220", "5.014189", "29.907499", "12996599.0",
                                             "78367.0", "13010974.000", "2.265440"}));
        QCOMPARE(LogText(w), Header + QStringLiteral("\r\n") + CommaRow + QStringLiteral("\r\n"));
        QCOMPARE(w.Memo1->toPlainText(),
                 QStringLiteral("Phase low: -45\nPhase high: 45\nRs: 31,16422\nX: 12345"));
    }

    void nonAsciiDecimalSeparator() {
        // ps_AF: U+066B ARABIC DECIMAL SEPARATOR, kept in the row and the diagnostic line.
        const auto locale = test::PinLocale("ps_AF.UTF-8");
        TfrmMain& w = *m_window;
        Click(w.btnS2);
        // The row is CommaRow with every comma replaced by U+066B, the semicolons between fields
        // included.
        QCOMPARE(LogText(w), Header + QStringLiteral("\r\n") +
                                 QString(CommaRow).replace(u',', QChar(0x066B)) +
                                 QStringLiteral("\r\n"));
        QCOMPARE(w.Memo1->toPlainText(),
                 QStringLiteral("Phase low: -45\nPhase high: 45\nRs: 31\u066B16422\nX: 12345"));
        // The Rm label keeps its full stop under ps_AF too.
        QCOMPARE(w.numLabRm->DisplayText(), QStringLiteral("31.164220"));
    }

    // What the user types into the memo is the log.
    void memoEditsAreTheLog() {
        TfrmMain& w = *m_window;
        // Ctrl+A then Delete empties the memo, and with it the whole log, header included.
        QTest::mouseClick(w.memQuarvo->viewport(), Qt::LeftButton);
        QTest::keyClick(w.memQuarvo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w.memQuarvo, Qt::Key_Delete);
        QCOMPARE(LogText(w), QString());
        Click(w.btnS2);
        // A row added to an empty log has no header in front of it.
        QCOMPARE(LogText(w), QStringLiteral("1") + DefaultRowRest + QStringLiteral("\r\n"));

        // The final line break removed: the next row comes after a line break, without one.
        QTest::mouseClick(w.memQuarvo->viewport(), Qt::LeftButton);
        QTest::keyClick(w.memQuarvo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(w.memQuarvo, Qt::Key_Backspace);
        QTest::keyClicks(w.memQuarvo, QStringLiteral("x"));
        Click(w.btnS2);
        // The "x" ends row 1's last line. CR LF is inserted before row 2, and row 2 ends without a
        // line break of its own.
        QCOMPARE(LogText(w),
                 QStringLiteral("1") + DefaultRowRest + QStringLiteral("x\r\n2") + DefaultRowRest);
        QCOMPARE(MemoAsLog(w), LogText(w));
    }

    void lineBreakInsideAParagraph() {
        TfrmMain& w = *m_window;
        QTest::mouseClick(w.memQuarvo->viewport(), Qt::LeftButton);
        QTest::keyClick(w.memQuarvo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.memQuarvo, QStringLiteral("a"));
        // Shift+Return makes a line break within the paragraph, and the log still receives it as
        // CR LF.
        QTest::keyClick(w.memQuarvo, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(w.memQuarvo, QStringLiteral("b"));
        QCOMPARE(LogText(w), QStringLiteral("a\r\nb"));
    }

    void pullingAndTrimAreModal_data() {
        QTest::addColumn<bool>("pulling");
        QTest::newRow("Pulling range") << true;
        QTest::newRow("Trim sens") << false;
    }

    void pullingAndTrimAreModal() {
        QFETCH(bool, pulling);
        TfrmMain& w = *m_window;
        QWidget* expected = pulling ? static_cast<QWidget*>(w.frmPulling) : w.frmTS;
        QList<QWidget*> seen;
        // Records each modal it is handed and closes it, which ends that window's modal run.
        const auto close = [&seen](QWidget* modal) {
            seen.append(modal);
            modal->close();
        };
        // Two expectations, one for each click below.
        m_answerer->Expect(close);
        m_answerer->Expect(close);
        Click(pulling ? w.btnPull : w.btnTS);
        // The click returns only after the modal window is closed, so the window is hidden by now.
        QVERIFY(!expected->isVisible());
        Click(pulling ? w.btnPull : w.btnTS);
        // Shown twice: the same window, kept between showings.
        QCOMPARE(seen, (QList<QWidget*>{expected, expected}));
    }

    void enterPressesFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        // The keypad's Enter key arrives with KeypadModifier.
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    }
    // Enter presses the button that has the focus, as Space does; no button becomes a default
    // button, and the other buttons are not pressed.
    void enterPressesFocusedButton() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        TfrmMain& w = *m_window;
        w.activateWindow();
        // The window must be active for key clicks to reach the focused button.
        QVERIFY(QTest::qWaitForWindowActive(&w));

        w.btnS2->setFocus();
        QTest::keyClick(w.btnS2, Qt::Key(key), modifiers);
        // Enter on Calculate runs it once: one row and sample number 2.
        QCOMPARE(w.numSampleNo->Text(), QStringLiteral("2"));
        QCOMPARE(LogText(w),
                 Header + QStringLiteral("\r\n1") + DefaultRowRest + QStringLiteral("\r\n"));

        w.btnS1->setFocus();
        QTest::keyClick(w.btnS1, Qt::Key(key), modifiers);
        // Enter on Clear entries clears the boxes, and the sample number stays 2, so Calculate was
        // not pressed again.
        QCOMPARE(w.niofLow->Text(), QString());
        QCOMPARE(w.niofa->Text(), QString());
        QCOMPARE(w.numSampleNo->Text(), QStringLiteral("2"));

        for (const QPushButton* button : w.findChildren<QPushButton*>())
            QVERIFY2(!button->isDefault(), qPrintable(button->text()));
    }

    void howtoIsNotModal() {
        TfrmMain& w = *m_window;
        Click(w.Button1);
        QVERIFY(w.frmHelp->isVisible());
        // No modal window is active while help is open.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        Click(w.Button1);
        // A second click shows the same help window, not a new one.
        QCOMPARE(w.findChildren<TfrmHelp*>().size(), 1);
        QVERIFY(w.frmHelp->isVisible());
        Click(w.btnS2); // the main window stays usable
        QCOMPARE(w.numSampleNo->Text(), QStringLiteral("2"));
    }

    // At the program's start the three secondary windows follow the main window's first paint,
    // in their order, owned by it and hidden.
    void secondaryWindowsAfterFirstPaint() {
        // Built here rather than through the fixture, so the deferred building can be watched from
        // the start. Before the window is shown, none of the three secondary windows exists.
        TfrmMain w(TfrmMain::TSecondaryWindows::AfterFirstPaint);
        QVERIFY(w.frmTS == nullptr && w.frmPulling == nullptr && w.frmHelp == nullptr);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The windows are built through the event loop after the first paint. Help comes last, so
        // once it exists, all three do.
        QTRY_VERIFY(w.frmHelp != nullptr);
        const QObjectList children = w.children();
        QVERIFY(children.indexOf(w.frmTS) >= 0);
        QVERIFY(children.indexOf(w.frmTS) < children.indexOf(w.frmPulling));
        QVERIFY(children.indexOf(w.frmPulling) < children.indexOf(w.frmHelp));
        for (const QWidget* window :
             {static_cast<QWidget*>(w.frmTS), static_cast<QWidget*>(w.frmPulling),
              static_cast<QWidget*>(w.frmHelp)})
            QVERIFY(window->isWindow() && !window->isVisible());
    }

    // A command that needs a secondary window before that paint builds them then, once.
    void howtoBeforeFirstPaint() {
        TfrmMain w(TfrmMain::TSecondaryWindows::AfterFirstPaint);
        // Asking for help before the first paint builds all three secondary windows at once. The
        // later paint must build none again: same help pointer, one window of each kind.
        w.Button1Click();
        QVERIFY(w.frmTS != nullptr && w.frmPulling != nullptr);
        QVERIFY(w.frmHelp != nullptr && w.frmHelp->isVisible());
        TfrmHelp* const help = w.frmHelp;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        QCOMPARE(w.frmHelp, help);
        QCOMPARE(w.findChildren<TfrmHelp*>().size(), 1);
        QCOMPARE(w.findChildren<TfrmTS*>().size(), 1);
    }

    // Showing the help window must not turn the main window's controls into native windows of
    // their own (each would then be a window of the window system, painted apart).
    void howtoKeepsControlsNonNative() {
        TfrmMain& w = *m_window;
        Click(w.Button1);
        QVERIFY(QTest::qWaitForWindowExposed(w.frmHelp));
        // The help window itself must not be native either.
        QVERIFY(!w.frmHelp->testAttribute(Qt::WA_NativeWindow));
        const QList<QWidget*> children = w.findChildren<QWidget*>();
        // More than 40 children makes sure the loop below checks the real controls.
        QVERIFY(children.size() > 40);
        for (const QWidget* child : children) {
            // Top-level windows such as the secondary ones are windows of the window system
            // anyway, so they are skipped.
            if (child->isWindow())
                continue;
            // An internal window id of 0 means no native window was created for the control.
            QVERIFY2(!child->testAttribute(Qt::WA_NativeWindow) && child->internalWinId() == 0,
                     qPrintable(child->objectName() + u' ' + child->metaObject()->className()));
        }
    }

    // The outer frame, not the client area, is centred in the work area.
    void centredByFrame() {
        // The available geometry is the work area, without the desktop's panels.
        const QRect work = m_window->screen()->availableGeometry();
        const QRect frame = m_window->frameGeometry();
        QVERIFY(frame.size() != m_window->size()); // the platform reports a frame
        // Within one pixel, since halving an odd difference rounds. QTRY waits because the window
        // system may place the window after it is shown.
        QTRY_VERIFY2(std::abs(m_window->frameGeometry().center().x() - work.center().x()) <= 1 &&
                         std::abs(m_window->frameGeometry().center().y() - work.center().y()) <= 1,
                     qPrintable(QStringLiteral("frame at %1,%2 %3x%4 in work area %5x%6")
                                    .arg(m_window->frameGeometry().x())
                                    .arg(m_window->frameGeometry().y())
                                    .arg(m_window->frameGeometry().width())
                                    .arg(m_window->frameGeometry().height())
                                    .arg(work.width())
                                    .arg(work.height())));
    }

    // Exit ends the program even while the help window is open: closing the main window is the
    // last window closed, which stops the event loop.
    void exitEndsTheProgram() {
        Click(m_window->Button1);
        QVERIFY(m_window->frmHelp->isVisible());
        // Queued, so the click happens inside the event loop started below.
        QTimer::singleShot(0, m_window.get(), [this] { Click(m_window->btnClose); });
        // Only a loop that never ends would reach this guard.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        guard.start(20000);
        // The event loop ends with 0 when the last window closes; the guard's exit code 1 would
        // fail this comparison.
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!m_window->isVisible());
    }

    void altEPressesExit() {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // Alt+E is the mnemonic of "&Exit", sent to whichever widget has the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
        // A mnemonic presses the button visibly, so the click follows a moment later.
        QTRY_VERIFY(!m_window->isVisible());
    }

    void saveStoredEndToEnd() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // A name without extension; the dialog's default suffix adds ".csv".
        const QString path = folder.filePath(QStringLiteral("series 1"));
        // An earlier file of that name is replaced without a question.
        QFile old(path + QStringLiteral(".csv"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old content is longer than the new file, so any leftover tail of it would fail the
        // byte comparison below.
        old.write("older content that is longer than the new one, much longer indeed........");
        old.close();

        TfrmMain& w = *m_window;
        Click(w.btnS2);
        QString proposed, filter, suffix;
        bool confirmsOverwrite = true;
        QStringList filters;
        // The first modal is the file dialog. Its proposals are recorded, then the path is typed
        // and the dialog accepted.
        m_answerer->Expect([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog != nullptr);
            // "fileNameEdit" is the object name of the name field in Qt's widget-based file
            // dialog.
            auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(nameEdit != nullptr);
            proposed = nameEdit->text();
            filter = dialog->selectedNameFilter();
            filters = dialog->nameFilters();
            suffix = dialog->defaultSuffix();
            confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            nameEdit->setText(path);
            static_cast<QDialog*>(dialog)->accept();
        });
        ModalAnswerer::Seen message;
        // The second modal is the confirmation box after the save.
        m_answerer->Expect(ModalAnswerer::PressOk(&message));
        Click(w.btnSaveQuarvo);

        // The chooser proposes this name, offers two filters with the csv filter selected, adds
        // the "csv" suffix, and does not ask before overwriting.
        QCOMPARE(proposed, QStringLiteral("Quarvo measurements"));
        QCOMPARE(filters.size(), 2);
        QVERIFY(filters[0].startsWith(QStringLiteral("All files")));
        QVERIFY(filter.startsWith(QStringLiteral("All csv-files")));
        QCOMPARE(suffix, QStringLiteral("csv"));
        QVERIFY(!confirmsOverwrite);
        QCOMPARE(message.Text, QStringLiteral("File saved to Export folder"));
        // A successful save ends with the main window closed.
        QVERIFY(!w.isVisible());

        QFile saved(path + QStringLiteral(".csv"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The test runs under en_US.UTF-8, whose code page is UTF-8: the file starts with a BOM.
        const QByteArray expected = QByteArray("\xEF\xBB\xBF") + Header.toUtf8() + "\r\n1" +
                                    DefaultRowRest.toUtf8() + "\r\n";
        // The whole file: BOM, header, CR LF, row 1 and CR LF; nothing of the old content is left.
        QCOMPARE(saved.readAll(), expected);
    }

    void saveStoredCancelled() {
        TfrmMain& w = *m_window;
        Click(w.btnS2);
        const QString logBefore = LogText(w);
        // A rejected dialog saves nothing: the window stays open, and the log and sample number
        // are unchanged.
        m_answerer->Expect([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        Click(w.btnSaveQuarvo);
        QVERIFY(w.isVisible());
        QCOMPARE(LogText(w), logBefore);
        QCOMPARE(w.numSampleNo->Text(), QStringLiteral("2"));
    }

    void saveStoredError() {
        QTemporaryDir folder;
        // The subfolder does not exist, so the file cannot be created.
        const QString path = folder.filePath(QStringLiteral("missing/quarvo.csv"));
        TfrmMain& w = *m_window;
        m_answerer->Expect([&path](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            static_cast<QDialog*>(dialog)->accept();
        });
        ModalAnswerer::Seen error;
        m_answerer->Expect(ModalAnswerer::PressOk(&error));
        Click(w.btnSaveQuarvo);
        // The text starts with the quoted path followed by ". " and ends with a full stop; what
        // lies between is not compared.
        QVERIFY2(error.Text.startsWith(QStringLiteral("Cannot create file \"") + path +
                                       QStringLiteral("\". ")),
                 qPrintable(error.Text));
        QVERIFY(error.Text.endsWith(u'.'));
        QCOMPARE(error.Icon, QMessageBox::Critical);
        QVERIFY(w.isVisible());
        // The failed save leaves the window open and creates no file.
        QVERIFY(!QFile::exists(path));
    }

    void saveChooserAfterFailedSave_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("picked"); // the filter the user picks, -1 for none
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("nameField");
        QTest::addColumn<QString>("folder"); // empty: where the chooser first opened
        const QString missing = m_tempFolder.filePath(QStringLiteral("missing/quarvo.csv"));
        // With the folder missing, the name field gets the full path and the folder is the one the
        // chooser first opened. With -1 the csv filter stays selected.
        QTest::newRow("missing folder") << missing << -1 << "All csv-files" << missing << QString();
        QTest::newRow("missing folder, all files picked")
            << missing << 0 << "All files" << missing << QString();
        // sysfs lets nobody, root included, create a file of their own.
        QTest::newRow("folder that exists") << "/sys/quarvo.csv" << -1 << "All csv-files"
                                            << "quarvo.csv"
                                            << "/sys";
    }
    // After a failed save the chooser proposes the full name chosen last, in its folder when
    // that exists, with the filter the user had; Enter then aims at the same file again.
    void saveChooserAfterFailedSave() {
        QFETCH(QString, path);
        QFETCH(int, picked);
        QFETCH(QString, filter);
        QFETCH(QString, nameField);
        QFETCH(QString, folder);
        QString firstFolder, reopenedName, reopenedFilter, reopenedFolder;
        // The first dialog: note its folder, pick the row's filter if any, type the path and
        // accept.
        m_answerer->Expect([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            firstFolder = dialog->directory().absolutePath();
            if (picked >= 0)
                dialog->selectNameFilter(dialog->nameFilters().at(picked));
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            static_cast<QDialog*>(dialog)->accept();
        });
        ModalAnswerer::Seen firstError;
        m_answerer->Expect(ModalAnswerer::PressOk(&firstError));
        // The second dialog: read what it proposes, then press Return in the name field. If the
        // dialog is still open after that, it is rejected so the test cannot hang.
        m_answerer->Expect([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            reopenedName = nameEdit->text();
            reopenedFilter = dialog->selectedNameFilter();
            reopenedFolder = dialog->directory().absolutePath();
            QTest::keyClick(nameEdit, Qt::Key_Return);
            if (dialog->isVisible())
                dialog->reject();
        });
        ModalAnswerer::Seen secondError;
        m_answerer->Expect(ModalAnswerer::PressOk(&secondError));

        Click(m_window->btnSaveQuarvo);
        QVERIFY2(firstError.Text.startsWith(QStringLiteral("Cannot create file \"") + path +
                                            QStringLiteral("\". ")),
                 qPrintable(firstError.Text));
        Click(m_window->btnSaveQuarvo);
        QCOMPARE(reopenedName, nameField);
        QVERIFY2(reopenedFilter.startsWith(filter), qPrintable(reopenedFilter));
        QCOMPARE(reopenedFolder, folder.isEmpty() ? firstFolder : folder);
        // The same error text shows that Return aimed at the same file again.
        QCOMPARE(secondError.Text, firstError.Text);
        QVERIFY(m_window->isVisible());
    }

    // The diagnostic panel's caption lies behind its labels: where they overlap, a label shows
    // only itself.
    void diagnosticCaptionBehindLabels() {
        TfrmMain& w = *m_window;
        QLabel* caption = nullptr;
        for (QLabel* label : w.Panel1->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Debugging info"))
                caption = label;
        QVERIFY(caption != nullptr);
        const QList<TNumLab*> labels = w.Panel1->findChildren<TNumLab*>();
        // The pixels of the panel's picture, where a label lies, that change with the caption.
        const auto captionOnLabels = [&] {
            const QImage withCaption = w.Panel1->grab().toImage();
            caption->hide();
            const QImage withoutCaption = w.Panel1->grab().toImage();
            caption->show();
            const qreal ratio = withCaption.devicePixelRatio();
            QStringList changed;
            for (int y = 0; y < withCaption.height(); ++y)
                for (int x = 0; x < withCaption.width(); ++x) {
                    // The grab may have more device pixels than logical ones. At ratio 2, device
                    // pixel (7, 9) lies in logical pixel (3, 4).
                    const QPoint point(qFloor(x / ratio), qFloor(y / ratio));
                    for (const TNumLab* label : labels)
                        if (label->geometry().contains(point) &&
                            withCaption.pixel(x, y) != withoutCaption.pixel(x, y))
                            changed.append(QStringLiteral("%1 at %2, %3")
                                               .arg(label->Caption())
                                               .arg(point.x())
                                               .arg(point.y()));
                }
            return changed;
        };
        // value(0) is empty when nothing changed; otherwise the failure shows the first changed
        // pixel.
        QCOMPARE(captionOnLabels().value(0), QString());
        // Without the labels the caption would be seen there.
        for (TNumLab* label : labels)
            label->hide();
        const QStringList hidden = captionOnLabels();
        for (TNumLab* label : labels)
            label->show();
        // Hiding the labels must let the caption show through, or the check above would prove
        // nothing.
        QVERIFY(!hidden.isEmpty());
    }

    // The memo lies over the right ends of the result labels beside it, which paint their own
    // background.
    void memoOverResultLabels() {
        TfrmMain& w = *m_window;
        const QRect memo = w.memQuarvo->geometry();
        int overlapping = 0;
        // Direct children only: the result labels are children of the window, while the labels
        // inside Panel1 are not.
        for (const TNumLab* label : w.findChildren<TNumLab*>(Qt::FindDirectChildrenOnly)) {
            const QRect both = label->geometry() & memo;
            if (both.isEmpty())
                continue;
            ++overlapping;
            // At both corners of the overlap, the widget on top must be the memo or a widget
            // inside it, such as its viewport.
            for (const QPoint corner : {both.topLeft(), both.bottomRight()}) {
                const QWidget* top = w.childAt(corner);
                QVERIFY2(top == w.memQuarvo || w.memQuarvo->isAncestorOf(top),
                         qPrintable(label->Caption()));
            }
        }
        // At least one label must overlap the memo, or the loop would check nothing.
        QVERIFY(overlapping > 0);
    }

    // The save flow through replaced window operations.
    void saveOperationsCanBeReplaced() {
        // The chooser returns no file, as a cancel would, after noting the folder it was to open
        // in; messages and closes are only counted.
        struct Fake : TSaveStoredOperations {
            std::optional<std::string> ExecuteSaveChooser(TSaveChooserSettings& s) override {
                chooserFolder = s.InitialDir;
                return std::nullopt;
            }
            void ShowMessage(const std::string&) override { ++messages; }
            void CloseMainWindow() override { ++closes; }
            std::string chooserFolder;
            int messages = 0, closes = 0;
        } fake;
        m_window->SetSaveOperations(&fake);
        Click(m_window->btnSaveQuarvo);
        // The chooser opens in the export folder.
        QCOMPARE(QString::fromStdString(fake.chooserFolder),
                 QString::fromStdString(ExportFolder()));
        // A cancelled chooser shows no message and does not close the main window.
        QCOMPARE(fake.messages, 0);
        QCOMPARE(fake.closes, 0);
        // The real operations are restored, since fake is destroyed when this function returns.
        m_window->SetSaveOperations(nullptr);
    }

    void noDisplayMessage_data() {
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<bool>("refused");
        // Empty stands for unset.
        QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray() << true;
        QTest::newRow("X display") << QByteArray() << QByteArray(":0") << QByteArray() << false;
        QTest::newRow("wayland display")
            << QByteArray() << QByteArray() << QByteArray("wayland-0") << false;
        QTest::newRow("offscreen")
            << QByteArray("offscreen") << QByteArray() << QByteArray() << false;
        // offscreen and minimal need no display at all.
        QTest::newRow("minimal") << QByteArray("minimal") << QByteArray() << QByteArray() << false;
        // xcb needs DISPLAY; a Wayland display does not help it.
        QTest::newRow("xcb without display")
            << QByteArray("xcb") << QByteArray() << QByteArray("wayland-0") << true;
        // Options after the colon do not change the platform: xcb with DISPLAY is accepted.
        QTest::newRow("xcb with options")
            << QByteArray("xcb:foo=1") << QByteArray(":1") << QByteArray() << false;
        // wayland with only DISPLAY set is refused.
        QTest::newRow("wayland without display")
            << QByteArray("wayland") << QByteArray(":1") << QByteArray() << true;
        // In a list, a later platform whose display is set is enough: xcb with DISPLAY.
        QTest::newRow("list with a fallback")
            << QByteArray("wayland;xcb") << QByteArray(":1") << QByteArray() << false;
    }

    void noDisplayMessage() {
        QFETCH(QByteArray, platform);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, wayland);
        QFETCH(bool, refused);
        // An empty value is passed as nullptr, an unset variable.
        const auto arg = [](const QByteArray& v) { return v.isEmpty() ? nullptr : v.constData(); };
        const std::string message =
            NoDisplayMessage(arg(platform), arg(display), arg(wayland), "build/release/ui/quarvo");
        QCOMPARE(!message.empty(), refused);
        if (refused) {
            // A refusal suggests xvfb-run followed by the program's path, in a single line.
            QVERIFY(message.find("xvfb-run build/release/ui/quarvo") != std::string::npos);
            QVERIFY(message.find('\n') == std::string::npos);
        }
    }
};

// A main of its own instead of QTEST_MAIN, so every test sees the application as SetUpApplication
// configures it, display name included.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    SetUpApplication();
    TestFrmMain test;
    return QTest::qExec(&test, argc, argv);
}

#include "frm_main_test.moc"

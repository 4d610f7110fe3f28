/*
 * Builds the main window at fixed pixel positions and ties it to the sample log, the calculation
 * and the secondary windows. Measuring points reach five boxes by typing, from a loaded sweep or
 * from the Sweep window; Calculate reads the boxes, shows the results and diagnostics, and appends
 * a row to m_log, of which only the new text is added to the stored-samples memo. The memo can be
 * edited by hand: m_memoEdited records that, and TakeOverMemoEdits copies the memo back into m_log
 * before each append, read or save of the log, while m_writingMemo keeps the window's own writes
 * from counting as edits.
 */
#include "ui/u_frmMain.h"

#include "sweep/fit_row.h"
#include "sweep/messages.h"
#include "ui/circuit_picture.h"
#include "ui/errorbox.h"
#include "ui/frame_placement.h"
#include "ui/save_operations.h"
#include "ui/sweep_files.h"
#include "ui/u_frmHelp.h"
#include "ui/u_frmMeasure.h"
#include "ui/u_frmPulling.h"
#include "ui/u_frmSweep.h"
#include "ui/u_frmTS.h"
#include "ui/widgets/numio2.h"
#include "ui/widgets/numlab.h"
#include "ui/widgets/textfit.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTextCursor>
#include <functional>

namespace quarvo {

namespace {

// The log separates lines by CR LF, the memo's document by paragraph separators.
QString MemoTextOf(std::string_view logText) {
    // A log of two lines each ending in CR LF becomes two lines each ending in a newline, so the
    // memo shows no stray characters.
    QString text = QString::fromUtf8(logText.data(), static_cast<qsizetype>(logText.size()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

std::string LogTextOf(const QPlainTextEdit& memo) {
    // toRawText keeps Qt's paragraph and line separator characters instead of turning them into
    // newlines, so both kinds can be mapped back to CR LF below.
    QString text = memo.document()->toRawText();
    // Shift+Enter breaks a line inside a paragraph; in the log that is a line break as well.
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text.toStdString();
}

TNumIO2* MeasuringPointBox(QWidget* parent, QRect geometry, const QString& caption,
                           const QString& unit, const QString& startText) {
    // Every measuring-point box takes a decimal number from 0 to 1000 in its unit, with a
    // 175-pixel caption and an 80-pixel box.
    auto* box = new TNumIO2(parent, {.InputFormat = TNumIO2::itFloat,
                                     .Caption = caption,
                                     .Unit = unit,
                                     .CaptionWidth = 175,
                                     .BoxWidth = 80,
                                     .RangeLow = 0,
                                     .RangeHigh = 1000});
    box->setGeometry(geometry);
    box->SetNioText(startText);
    return box;
}

TNumLab* Label(QWidget* parent, QRect geometry, TNumLab::TSettings settings) {
    auto* label = new TNumLab(parent, settings);
    label->setGeometry(geometry);
    return label;
}

// A label with the usual 23-pixel caption and 100-pixel value.
TNumLab* ValueLabel(QWidget* parent, QRect geometry, const QString& caption, const QString& unit,
                    int precision) {
    return Label(parent, geometry, {.Caption = caption, .Unit = unit, .Precision = precision});
}

TNumLab* ResultLabel(QWidget* parent, int top, int width, const QString& caption,
                     const QString& unit, int precision) {
    return ValueLabel(parent, {18, top, width, 24}, caption, unit, precision);
}

// The diagnostic labels with a left-aligned caption and a 75-pixel value.
TNumLab* RangeLabel(QWidget* parent, QRect geometry, const QString& caption) {
    return Label(parent, geometry,
                 {.Caption = caption,
                  .Unit = QStringLiteral("MHz"),
                  .CaptionWidth = 63,
                  .CaptionAlignment = Qt::AlignLeft,
                  .LabelWidth = 75,
                  .Precision = 6});
}

// A bare value with one decimal, no caption and no unit, set at x 176 beside the range label of
// the same row.
TNumLab* PhaseLabel(QWidget* parent, int top) {
    return Label(parent, {176, top, 53, 18},
                 {.Caption = QString(),
                  .Unit = QString(),
                  .CaptionWidth = 0,
                  .LabelWidth = 50,
                  .Precision = 1});
}

// The classic group frame, its caption set into the top line.
QGroupBox* GroupBox(QWidget* parent, QRect geometry, const QString& caption) {
    // The style is created once and shared by every group box; when that style is unavailable the
    // factory gives null and the group keeps the application's style.
    static QStyle* const classic = QStyleFactory::create(QStringLiteral("Windows"));
    auto* group = new QGroupBox(caption, parent);
    group->setGeometry(geometry);
    if (classic != nullptr)
        group->setStyle(classic);
    return group;
}

QPushButton* Button(QWidget* parent, QRect geometry, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(geometry);
    // The ampersand only marks the mnemonic key and is not shown, so it is left out of the
    // accessible name and of the width the caption must fit.
    const QString shown = QString(caption).remove(u'&');
    button->setAccessibleName(shown);
    // Only a font wider than Tahoma makes this smaller.
    button->setFont(FontFittingWidth(button->font(), shown, geometry.width() - 4));
    button->setAutoDefault(false);
    return button;
}

QPlainTextEdit* Memo(QWidget* parent, QRect geometry, const QString& text,
                     const QString& accessibleName) {
    auto* memo = new QPlainTextEdit(text, parent);
    memo->setGeometry(geometry);
    memo->setAccessibleName(accessibleName);
    // Log rows stay one per line without wrapping, and the vertical bar is always shown.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves focus instead of typing a tab, so the tab order given by creation order runs
    // through the memos too.
    memo->setTabChangesFocus(true);
    return memo;
}

// Runs the action once, from the event loop, after the window's first paint has finished.
void CallAfterFirstPaint(QWidget& window, std::function<void()> action) {
    // Parented to the window, so it is deleted with the window even if no paint ever arrives.
    class TFirstPaint : public QObject {
    public:
        TFirstPaint(QWidget& window, std::function<void()> action)
            : QObject(&window), m_action(std::move(action)) {
            window.installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                // The filter removes itself at the first paint, so only one paint triggers the
                // action.
                watched->removeEventFilter(this);
                // Queued, so the action runs from the event loop once the paint event has been
                // handled, and the helper deletes itself afterwards.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_action();
                        deleteLater();
                    },
                    Qt::QueuedConnection);
            }
            // The paint event always goes on to the window unchanged.
            return false;
        }

    private:
        std::function<void()> m_action;
    };
    new TFirstPaint(window, std::move(action));
}

// "caption (group caption)"; the group is a group box or a panel with an accessible name.
void NameAfterGroup(QWidget* control, const QString& caption, const QWidget* group) {
    // A group box lends its title; any other widget lends its accessible name, as Panel1 does with
    // Debugging info.
    const auto* box = qobject_cast<const QGroupBox*>(group);
    const QString groupName = box != nullptr ? box->title() : group->accessibleName();
    control->setAccessibleName(caption + QStringLiteral(" (") + groupName + u')');
}

} // namespace

// Children are created in tab order; the window's focus chain follows creation.
TfrmMain::TfrmMain(TSecondaryWindows secondary) {
    setWindowTitle(QStringLiteral("Quarvo motional parameters"));
    // Fixed single border: system menu, minimise and close, no maximise.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Every child below is placed at fixed pixel coordinates inside this 476 by 543 client area.
    setFixedSize(476, 543);

    // The sample number, an integer up to 999, starts at 1 and advances after each logged row.
    numSampleNo = new TNumIO2(this, {.InputFormat = TNumIO2::itInt,
                                     .Caption = QStringLiteral("Ref #"),
                                     .Unit = QString(),
                                     .CaptionWidth = 35,
                                     .BoxWidth = 30,
                                     .RangeHigh = 999});
    numSampleNo->setGeometry(19, 260, 72, 24);
    numSampleNo->SetNioText(QStringLiteral("1"));
    memQuarvo = Memo(this, {167, 373, 287, 91}, QString(), QStringLiteral("Stored samples"));
    btnS1 = Button(this, {329, 207, 125, 25}, QStringLiteral("Clear entries"));
    btnS2 = Button(this, {402, 470, 52, 24}, QStringLiteral("Calculate"));
    btnClose = Button(this, {402, 501, 52, 24}, QStringLiteral("&Exit"));
    btnSaveQuarvo = Button(this, {329, 501, 67, 24}, QStringLiteral("Save stored"));
    btnPull = Button(this, {248, 501, 75, 24}, QStringLiteral("Pulling range"));
    btnTS = Button(this, {167, 501, 75, 24}, QStringLiteral("Trim sens"));
    // Like Panel1 it lies beyond the 476-pixel client width; ShowRecords fills it with the
    // diagnostic lines of each calculation.
    Memo1 = Memo(this, {488, 350, 278, 81}, QStringLiteral("Memo1"),
                 QStringLiteral("Debugging info lines"));

    // Beyond the client width, so never seen; every Calculate fills it.
    Panel1 = new QFrame(this);
    Panel1->setGeometry(488, 8, 257, 204);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setAccessibleName(QStringLiteral("Debugging info"));
    auto* panelCaption = new QLabel(QStringLiteral("Debugging info"), Panel1);
    // The caption label covers the whole panel and centres its text.
    panelCaption->setGeometry(Panel1->rect());
    panelCaption->setAlignment(Qt::AlignCenter);
    Label1 = new QLabel(QStringLiteral("Phase"), Panel1);
    Label1->move(187, 1);
    nlQuarvo1 = RangeLabel(Panel1, {4, 13, 168, 18}, QStringLiteral("Lower"));
    nlQuarvo2 = RangeLabel(Panel1, {4, 31, 167, 18}, QStringLiteral("Upper"));
    nlQuarvoDiff = RangeLabel(Panel1, {4, 50, 168, 18}, QStringLiteral("Difference"));
    // The unit label is set from the diagnostics before any calculation and set again by
    // ShowRecords.
    nlQuarvoDiff->SetRightText(QString::fromStdString(m_diagnostics.DifferenceUnit));
    nlQuarvoPHRL1 = PhaseLabel(Panel1, 13);
    nlQuarvoPHRL2 = PhaseLabel(Panel1, 32);
    nlQuarvoPHRLDiff = PhaseLabel(Panel1, 50);
    NumLab4 = ValueLabel(Panel1, {34, 71, 162, 20}, QStringLiteral("fs"), QStringLiteral("Hz"), 3);
    NumLab1 = ValueLabel(Panel1, {34, 93, 162, 20}, QStringLiteral("fa"), QStringLiteral("Hz"), 3);
    NumLab2 =
        ValueLabel(Panel1, {34, 116, 162, 20}, QStringLiteral("X1"), QStringLiteral("Ohms"), 6);
    NumLab3 =
        ValueLabel(Panel1, {34, 139, 162, 20}, QStringLiteral("X2"), QStringLiteral("Ohms"), 6);
    numLabQuarvoRs =
        ValueLabel(Panel1, {34, 161, 162, 21}, QStringLiteral("Rs"), QStringLiteral("Ohms"), 6);
    // Screen readers and automation tell controls apart by name: a caption that the window shows
    // twice gets the caption of its group, and the phase column its heading and row.
    NameAfterGroup(NumLab4, QStringLiteral("fs"), Panel1);
    NameAfterGroup(NumLab1, QStringLiteral("fa"), Panel1);
    nlQuarvoPHRL1->setAccessibleName(QStringLiteral("Phase (Lower)"));
    nlQuarvoPHRL2->setAccessibleName(QStringLiteral("Phase (Upper)"));
    nlQuarvoPHRLDiff->setAccessibleName(QStringLiteral("Phase (Difference)"));

    GroupBox1 = GroupBox(this, {8, 8, 297, 161}, QStringLiteral("Measuring point 1, 2 and 3"));
    const QString MHz = QStringLiteral("MHz");
    const QString XPassingZero = QStringLiteral("Frequency where X is passing zero");
    // The boxes open filled in, so Calculate has numbers to work on before anything is typed.
    niofLow = MeasuringPointBox(GroupBox1, {5, 23, 285, 28},
                                QStringLiteral("Frequency where Phase is -45deg"), MHz,
                                QStringLiteral("12.996250"));
    niofHi = MeasuringPointBox(GroupBox1, {5, 57, 285, 28},
                               QStringLiteral("Frequency where Phase is 45deg"), MHz,
                               QStringLiteral("12.996948"));
    nioRs0 = MeasuringPointBox(GroupBox1, {5, 91, 285, 28},
                               QStringLiteral("Rs where Phase passes 0 deg"), QStringLiteral("ohm"),
                               QStringLiteral("31.164220"));
    niofs = MeasuringPointBox(GroupBox1, {4, 125, 286, 28}, XPassingZero, MHz,
                              QStringLiteral("12.996597"));
    GroupBox2 = GroupBox(this, {8, 175, 297, 57}, QStringLiteral("Measuring point 4"));
    niofa = MeasuringPointBox(GroupBox2, {4, 22, 286, 28}, XPassingZero, MHz,
                              QStringLiteral("13.010974"));
    // Both boxes show the same caption, so the name of their group makes them distinct for screen
    // readers.
    NameAfterGroup(niofs->Box(), XPassingZero, GroupBox1);
    NameAfterGroup(niofa->Box(), XPassingZero, GroupBox2);
    Button1 = Button(this, {379, 8, 75, 25}, QStringLiteral("Howto?"));

    numLabRm = ResultLabel(this, 290, 162, QStringLiteral("Rm"), QStringLiteral("Ohms"), 6);
    numLabCm = ResultLabel(this, 320, 162, QStringLiteral("Cm"), QStringLiteral("fF"), 6);
    numLabLm = ResultLabel(this, 350, 162, QStringLiteral("Lm"), QStringLiteral("mH"), 6);
    nlFreq = ResultLabel(this, 380, 162, QStringLiteral("fs"), QStringLiteral("Hz"), 1);
    numLabQ = ResultLabel(this, 410, 134, QStringLiteral("Q"), QString(), 1);
    nlfa = ResultLabel(this, 440, 162, QStringLiteral("fa"), QStringLiteral("Hz"), 3);
    nlC0 = ResultLabel(this, 470, 143, QStringLiteral("C0"), QStringLiteral("pF"), 6);
    // The labels paint their background; the memo lies over the right ends of those beside it.
    memQuarvo->raise();
    Image1 = new TCircuitImage(this);
    Image1->setGeometry(186, 260, 268, 102);
    Image1->setAccessibleName(QStringLiteral("Equivalent circuit"));
    Image1->setAccessibleDescription(
        QStringLiteral("Lm, Cm and Rm in series, shunted by C0, between two terminals"));

    // The memo starts as the log's text, and that write does not count as an edit.
    ShowLogInMemo();
    // Only a change made outside the window's own writes marks the memo as edited, for
    // TakeOverMemoEdits to copy back.
    connect(memQuarvo, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_writingMemo)
            m_memoEdited = true;
    });

    // The window owns these operations; m_saveOperations points at them unless SetSaveOperations
    // puts others in their place.
    m_ownSaveOperations = std::make_unique<TWindowSaveOperations>(this);
    m_saveOperations = m_ownSaveOperations.get();

    connect(btnS2, &QPushButton::clicked, this, &TfrmMain::btnS2Click);
    connect(btnS1, &QPushButton::clicked, this, &TfrmMain::btnS1Click);
    connect(btnSaveQuarvo, &QPushButton::clicked, this, &TfrmMain::btnSaveQuarvoClick);
    connect(btnPull, &QPushButton::clicked, this, &TfrmMain::btnPullClick);
    connect(btnTS, &QPushButton::clicked, this, &TfrmMain::btnTSClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmMain::Button1Click);
    connect(btnClose, &QPushButton::clicked, this, &TfrmMain::btnCloseClick);

    // The whole window, frame included, centred in the work area.
    PlaceByFrame(*this, QMargins(), [this](QSize frame) {
        const QRect work = screen()->availableGeometry();
        return work.topLeft() +
               QPoint((work.width() - frame.width()) / 2, (work.height() - frame.height()) / 2);
    });

    // Creating the secondary windows later lets the main window paint first; every button that
    // needs them creates them itself if that has not happened yet.
    if (secondary == TSecondaryWindows::Now)
        CreateSecondaryWindows();
    else
        CallAfterFirstPaint(*this, [this] { CreateSecondaryWindows(); });
}

void TfrmMain::CreateSecondaryWindows() {
    // frmTS being set stands for the whole set, so a second call returns at once and the buttons
    // may call this every time.
    if (frmTS != nullptr)
        return;
    frmTS = new TfrmTS(this, m_results);
    frmPulling = new TfrmPulling(this, m_results);
    frmHelp = new TfrmHelp(this);
    SetUpSweepFiles();
}

// The secondary windows read the records, so they go while the records still exist; the memo
// must not report its own destruction as an edit.
TfrmMain::~TfrmMain() {
    // Any textChanged the memo sends while being destroyed now reaches nothing in this window.
    memQuarvo->disconnect(this);
    // First: a measurement still running ends, and its result must not reach the log.
    delete frmMeasure;
    delete frmHelp;
    delete frmPulling;
    delete frmTS;
}

void TfrmMain::SetSaveOperations(TSaveStoredOperations* operations) {
    // A null argument brings back the window's own operations.
    m_saveOperations = operations != nullptr ? operations : m_ownSaveOperations.get();
}

const TSampleLog& TfrmMain::SampleLog() {
    // Hand edits in the memo are taken into the log first, so the caller gets what the memo shows.
    TakeOverMemoEdits();
    return m_log;
}

void TfrmMain::btnS2Click() {
    const TMeasuringPoints points{.fLow = niofLow->GetNioValue(),
                                  .fHi = niofHi->GetNioValue(),
                                  .Rs0 = nioRs0->GetNioValue(),
                                  .fs = niofs->GetNioValue(),
                                  .fa = niofa->GetNioValue()};
    // The results and diagnostics are shown even when the calculation reports a fault; only a
    // fault-free result reaches the log.
    const TCalcFault fault = CalculateMotionalParameters(points, m_results, m_diagnostics);
    ShowRecords();
    if (fault != cfNone) {
        ShowErrorBox(this, QString::fromStdString(CalcFaultMessage(fault)));
        return;
    }
    AppendSampleRow(m_results);
}

void TfrmMain::AppendSampleRow(const TMotionalParameters& params) {
    TakeOverMemoEdits();
    // The sample number is taken as its text, whatever the box holds.
    const std::string sampleNo = numSampleNo->Text().toStdString();
    // The log's length before the append marks where the new row starts: a log of 120 characters
    // that grows to 180 sends only characters 120 to 179 to the memo.
    const std::size_t before = m_log.Text().size();
    m_log.AppendSample(sampleNo, params);
    AppendToMemo(std::string_view(m_log.Text()).substr(before));
    // The next number replaces the box after each logged row, from the Calculate button and from
    // the fitted circuit alike.
    numSampleNo->SetNioText(QString::fromStdString(NextSampleNumber(sampleNo)));
}

void TfrmMain::btnS1Click() {
    EmptyMeasuringPointBoxes();
}

void TfrmMain::EmptyMeasuringPointBoxes() {
    for (TNumIO2* box : {niofLow, niofHi, nioRs0, niofs, niofa})
        box->SetNioText(QString());
}

void TfrmMain::btnSaveQuarvoClick() {
    try {
        // The log is read through SampleLog, so hand edits in the memo are saved too; a file error
        // becomes an error box over the window.
        SaveStored(SampleLog(), m_chooser, *m_saveOperations);
    } catch (const TFileError& error) {
        ShowErrorBox(this, QString::fromUtf8(error.what()));
    }
}

void TfrmMain::btnPullClick() {
    // Made on first need if they are not there yet; exec then keeps the Pulling window modal until
    // it closes.
    CreateSecondaryWindows();
    frmPulling->exec();
}

void TfrmMain::btnTSClick() {
    CreateSecondaryWindows();
    frmTS->exec();
}

void TfrmMain::Button1Click() {
    CreateSecondaryWindows();
    frmHelp->ShowHelp();
}

void TfrmMain::btnCloseClick() {
    close();
}

void TfrmMain::SetUpSweepFiles() {
    // The actions are shared by the context menu and by the window, so a shortcut and a menu entry
    // run the same handler.
    actLoadSweep = new QAction(QStringLiteral("Load sweep file\u2026"), this);
    actLoadSweep->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    actShowSweep = new QAction(QStringLiteral("Show sweep"), this);
    // Show sweep and Add fit to log stay disabled until a sweep has been loaded.
    actShowSweep->setEnabled(false);
    actAddFitToLog = new QAction(QStringLiteral("Add fit to log"), this);
    actAddFitToLog->setEnabled(false);
    actMeasure = new QAction(QStringLiteral("Measure with the analyser\u2026"), this);
    actMeasure->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    // Added to the window itself, so Ctrl+O and Ctrl+M work without opening the menu.
    addAction(actLoadSweep);
    addAction(actMeasure);
    pumMeasuringPoints = new QMenu(this);
    pumMeasuringPoints->addAction(actLoadSweep);
    pumMeasuringPoints->addAction(actShowSweep);
    pumMeasuringPoints->addAction(actAddFitToLog);
    pumMeasuringPoints->addAction(actMeasure);
    // A right click on either measuring-point group opens the menu at the pointer, mapped from the
    // group's coordinates to the screen's.
    for (QGroupBox* group : {GroupBox1, GroupBox2}) {
        group->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(group, &QWidget::customContextMenuRequested, this,
                [this, group](QPoint at) { pumMeasuringPoints->popup(group->mapToGlobal(at)); });
    }
    connect(actLoadSweep, &QAction::triggered, this, &TfrmMain::actLoadSweepExecute);
    connect(actShowSweep, &QAction::triggered, this, &TfrmMain::actShowSweepExecute);
    connect(actAddFitToLog, &QAction::triggered, this, &TfrmMain::actAddFitToLogExecute);
    connect(actMeasure, &QAction::triggered, this, &TfrmMain::actMeasureExecute);
    // Dropped files take the same path as the chooser's, including the check on how many there
    // are.
    AcceptFileDrops(this, [this](const QStringList& paths) { LoadSweepFiles(paths); });
}

void TfrmMain::CreateSweepWindow() {
    // The Sweep window is made once and kept, so its settings and loaded sweep survive between
    // showings.
    if (frmSweep != nullptr)
        return;
    frmSweep = new TfrmSweep(this);
    // Points extracted in the Sweep window replace the five boxes as if typed.
    connect(frmSweep, &TfrmSweep::PointsExtracted, this, &TfrmMain::SetMeasuringPointBoxes);
    connect(frmSweep, &TfrmSweep::AddFitToLogRequested, this, [this] { AddFitToLog(frmSweep); });
    // A change of fixture that loses a point must not leave the other fixture's points behind.
    // Connected after the window's own handler, so it sees the new analysis.
    for (QRadioButton* fixture : {frmSweep->rbReflection, frmSweep->rbSeries})
        connect(fixture, &QRadioButton::clicked, this, [this] {
            // Only a fixture change that leaves the extraction without its points empties the
            // boxes; a good one leaves them as they are.
            if (!frmSweep->Analysis().Points.Ok())
                EmptyMeasuringPointBoxes();
        });
}

void TfrmMain::actLoadSweepExecute() {
    // A cancelled chooser gives an empty list and nothing is loaded.
    const QStringList paths = ChooseSweepFiles(this, m_sweepFolder);
    if (!paths.isEmpty())
        LoadSweepFiles(paths);
}

void TfrmMain::actShowSweepExecute() {
    if (frmSweep == nullptr)
        return;
    frmSweep->ShowSweep();
    frmSweep->activateWindow();
}

// Every load replaces the five boxes, with the new crystal's points or, when its file can't be
// read or a point is missing, with nothing: Calculate must never log the crystal loaded before.
// A sweep that was read stays loaded and shown, so the Sweep window says what is missing.
bool TfrmMain::LoadSweepFiles(const QStringList& paths) {
    // Three files, or none, are refused before the Sweep window exists or the boxes change.
    if (paths.isEmpty() || paths.size() > 2) {
        ShowErrorBox(this, QStringLiteral("Load one sweep file, or two sweeps of one crystal"));
        return false;
    }
    CreateSweepWindow();
    std::vector<std::string> files;
    for (const QString& path : paths)
        files.push_back(QFile::encodeName(path).toStdString());
    try {
        // A file that can't be read throws, and the boxes are emptied so Calculate cannot log the
        // crystal loaded before.
        frmSweep->Load(files);
    } catch (const std::exception& error) {
        EmptyMeasuringPointBoxes();
        ShowErrorBox(this, QString::fromStdString(error.what()));
        return false;
    }
    // Enabled only after a successful load, as Load threw on every failure before this.
    actShowSweep->setEnabled(true);
    actAddFitToLog->setEnabled(true);
    frmSweep->ShowSweep();
    // Fills the boxes from the extracted points or empties them when any is missing, before the
    // error box below reports what is missing.
    ShowSweepPoints();
    const sweep::Extraction& points = frmSweep->Analysis().Points;
    if (!points.Ok())
        ShowErrorBox(this, QString::fromStdString(sweep::Sentence(points.Error)));
    return true;
}

bool TfrmMain::LoadMeasuredSweep(const QString& path, const sweep::SweepOptions& options) {
    CreateSweepWindow();
    // As if typed: decimals without an exponent, which the boxes refuse.
    const auto typed = [](double value) {
        // Example: a delay of 2.5e-11 seconds is 25 ps, formatted as 25.000000, stripped of
        // trailing zeros to 25. and then of the point to 25.
        QString text = QString::fromStdString(FormatFixed(value, 6, "."));
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
        return text;
    };
    frmSweep->nioDelay->SetNioText(typed(options.DelaySeconds * 1e12));
    // The series resistance is written only for the series fixture and only when the options hold
    // a value; otherwise the box keeps its text.
    if (options.fixture == sweep::Fixture::Series && options.SeriesOhm)
        frmSweep->nioSeriesOhm->SetNioText(typed(*options.SeriesOhm));
    // From here the measured file takes the same path as a loaded one, with the delay and
    // resistance just typed in.
    return LoadSweepFiles({path});
}

void TfrmMain::LoadSweepFilesAtStart(const QStringList& paths) {
    // The secondary windows are made here, since the deferred creation may not have run yet; a
    // second creation call returns at once.
    CallAfterFirstPaint(*this, [this, paths] {
        CreateSecondaryWindows();
        LoadSweepFiles(paths);
    });
}

void TfrmMain::ShowSweepPoints() {
    const sweep::Extraction& points = frmSweep->Analysis().Points;
    // Every point found fills all five boxes; any point missing empties them all.
    if (points.Ok())
        SetMeasuringPointBoxes(points.MeasuringPoints());
    else
        EmptyMeasuringPointBoxes();
}

void TfrmMain::actAddFitToLogExecute() {
    AddFitToLog(this);
}

// The fitted circuit goes into the log as Calculate's results do; a verdict other than "ok"
// stays shown beside the Sweep window's table and does not stop the row.
bool TfrmMain::AddFitToLog(QWidget* errorParent) {
    // Boxes go over errorParent, which is the Sweep window when the request came from there.
    if (frmSweep == nullptr || !frmSweep->HasSweep()) {
        ShowErrorBox(errorParent, QStringLiteral("No sweep loaded: load one with Ctrl+O"));
        return false;
    }
    const sweep::CircuitFit& fit = frmSweep->Analysis().Fit;
    if (!fit.Ok()) {
        ShowErrorBox(errorParent, QStringLiteral("No fitted circuit to add to the log: ") +
                                      QString::fromStdString(fit.Error));
        return false;
    }
    // The fitted circuit is logged through the same row builder as Calculate's results, so it
    // advances the sample number too.
    AppendSampleRow(sweep::FittedMotionalParameters(fit));
    return true;
}

void TfrmMain::actMeasureExecute() {
    // The measuring window is made once and kept until the main window is destroyed.
    if (frmMeasure == nullptr)
        frmMeasure = new TfrmMeasure(*this);
    frmMeasure->ShowMeasure();
}

// As if typed: Calculate reads these texts, so the row follows them, not the unrounded values.
void TfrmMain::SetMeasuringPointBoxes(const TMeasuringPoints& points) {
    // Nine decimals of MHz keep a millihertz: 12.99625 MHz becomes 12.996250000; Rs keeps six
    // decimals of an ohm.
    niofLow->SetNioText(QString::fromStdString(FormatFixed(points.fLow, 9, ".")));
    niofHi->SetNioText(QString::fromStdString(FormatFixed(points.fHi, 9, ".")));
    nioRs0->SetNioText(QString::fromStdString(FormatFixed(points.Rs0, 6, ".")));
    niofs->SetNioText(QString::fromStdString(FormatFixed(points.fs, 9, ".")));
    niofa->SetNioText(QString::fromStdString(FormatFixed(points.fa, 9, ".")));
}

void TfrmMain::ShowRecords() {
    numLabRm->SetLabValue(m_results.Rm);
    numLabCm->SetLabValue(m_results.Cm);
    numLabLm->SetLabValue(m_results.Lm);
    nlFreq->SetLabValue(m_results.fs);
    numLabQ->SetLabValue(m_results.Q);
    nlfa->SetLabValue(m_results.fa);
    nlC0->SetLabValue(m_results.C0);

    nlQuarvo1->SetLabValue(m_diagnostics.Lower);
    nlQuarvo2->SetLabValue(m_diagnostics.Upper);
    nlQuarvoPHRL1->SetLabValue(m_diagnostics.PhaseLow);
    nlQuarvoPHRL2->SetLabValue(m_diagnostics.PhaseHigh);
    nlQuarvoPHRLDiff->SetLabValue(m_diagnostics.PhaseDifference);
    nlQuarvoDiff->SetLabValue(m_diagnostics.Difference);
    nlQuarvoDiff->SetRightText(QString::fromStdString(m_diagnostics.DifferenceUnit));
    NumLab1->SetLabValue(m_diagnostics.faEntered);
    NumLab3->SetLabValue(m_diagnostics.X);
    numLabQuarvoRs->SetLabValue(m_diagnostics.Rs);

    // The diagnostic lines replace the memo's text, one line per entry.
    QStringList lines;
    for (const std::string& line : m_diagnostics.Lines)
        lines.append(QString::fromStdString(line));
    Memo1->setPlainText(lines.join(u'\n'));
}

void TfrmMain::ShowLogInMemo() {
    // m_writingMemo stays set across the write so the textChanged it sends is not taken as an
    // edit.
    m_writingMemo = true;
    memQuarvo->setPlainText(MemoTextOf(m_log.Text()));
    m_writingMemo = false;
    // The memo now equals the log, so there is nothing to take over.
    m_memoEdited = false;
}

// Only the new characters go into the document, so long logs stay quick to extend.
void TfrmMain::AppendToMemo(std::string_view added) {
    m_writingMemo = true;
    // A cursor moved to the end appends after the last character without touching the text already
    // in the document.
    QTextCursor end(memQuarvo->document());
    end.movePosition(QTextCursor::End);
    end.insertText(MemoTextOf(added));
    m_writingMemo = false;
    // Scrolls to the bottom so the new row is in view.
    memQuarvo->verticalScrollBar()->setValue(memQuarvo->verticalScrollBar()->maximum());
}

void TfrmMain::TakeOverMemoEdits() {
    // Without hand edits the log is left as it is, so the memo is not read back needlessly.
    if (!m_memoEdited)
        return;
    m_log.SetText(LogTextOf(*memQuarvo));
    m_memoEdited = false;
}

} // namespace quarvo

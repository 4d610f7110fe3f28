/*
 * Shows one or more sweep files as a zoomable chart, with a side panel for the fixture, the port
 * delay, the series resistance, the view, the messages and the fitted-circuit table. Load reads
 * and analyses new files, and Analyse reruns the analysis on the kept files when a setting
 * changes. Both adopt the fixture of the first analysed sweep and then call ShowAnalysis, which
 * refreshes every control from m_files, m_analysis and m_fixture. Any change to those three must
 * therefore be followed by ShowAnalysis. The chart can be copied or saved as PNG or SVG, and the
 * fit table can be copied as text.
 */
#include "ui/u_frmSweep.h"

#include "sweep/compare.h"
#include "sweep/messages.h"
#include "ui/errorbox.h"
#include "ui/frame_placement.h"
#include "ui/place_beside.h"
#include "ui/startup.h"
#include "ui/widgets/numio2.h"
#include "ui/widgets/rchart.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QSvgGenerator>
#include <QTableWidget>

#include <algorithm>

namespace quarvo {

namespace {

// The side panel's fixed width: the fixture boxes are 30 pixels narrower, and the outer frame adds
// a vertical scroll bar's width.
constexpr int kPanelWidth = 380;
// The client area the window opens with where there is room, and the least it shrinks to so
// as to keep clear of the main window's results.
constexpr QSize kPreferredSize(1000, 560);
constexpr QSize kLeastSize(720, 440);

// Serves as the chart's tool tip and fills the wide status panel until the first readout.
const QString kZoomHint = QStringLiteral("Wheel: zoom.  Drag: zoom to the box.  Middle button or "
                                         "Shift+drag: pan.  Home: the whole view again.");

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Cells can be selected for copying but never edited; vertical centring is always added to the
// horizontal alignment given.
QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

} // namespace

// A tool window with its own title, close and maximise buttons; m_chart draws into rcSweep, which
// the window owns as a child.
TfrmSweep::TfrmSweep(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      rcSweep(new TRChart(this)), m_chart(*rcSweep) {
    setWindowTitle(QStringLiteral("Sweep"));
    setFont(WindowFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setMinimumSize(kLeastSize);
    resize(kPreferredSize);
    // Loading a file shows the window; the keyboard stays in the main window for Calculate.
    setAttribute(Qt::WA_ShowWithoutActivating);

    rcSweep->setMinimumSize(280, 240);
    rcSweep->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    rcSweep->setAccessibleName(QStringLiteral("Sweep chart"));
    // The filter refreshes the chart's scales on every resize; see eventFilter.
    rcSweep->installEventFilter(this);

    rcSweep->setToolTip(kZoomHint);
    btnResetView = new QPushButton(QStringLiteral("&Reset view"), this);
    btnSavePicture = new QPushButton(QStringLiteral("Save &picture\u2026"), this);
    for (QPushButton* button : {btnResetView, btnSavePicture})
        button->setAutoDefault(false);
    auto* chartButtons = new QHBoxLayout;
    chartButtons->addStretch(1);
    chartButtons->addWidget(btnResetView);
    chartButtons->addWidget(btnSavePicture);
    auto* chartSide = new QVBoxLayout;
    chartSide->addWidget(rcSweep, 1);
    chartSide->addLayout(chartButtons);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(4, 4, 6, 4);
    body->addLayout(chartSide, 1);
    // MakePanel must run before the connections below, because it creates the radio buttons, the
    // number boxes, cbView and the two table buttons they use.
    body->addWidget(MakePanel());

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(true);
    // Two sunken status panels: the first has a least width of 130 pixels, the second stretches
    // and takes the readout's second text or the zoom hint.
    for (QLabel*& panel : m_panels) {
        panel = new QLabel(StatusBar1);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    m_panels[0]->setMinimumWidth(130);
    StatusBar1->addWidget(m_panels[0]);
    StatusBar1->addWidget(m_panels[1], 1);
    // Until the first readout, how to move about the chart.
    m_panels[1]->setText(kZoomHint);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addLayout(body, 1);
    root->addWidget(StatusBar1);

    purcSweep = new QMenu(this);
    Copytoclipboard1 = new QAction(QStringLiteral("Copy to clipboard"), this);
    SavePicture1 = new QAction(QStringLiteral("Save picture\u2026"), this);
    ResetView1 = new QAction(QStringLiteral("Reset view"), this);
    purcSweep->addAction(Copytoclipboard1);
    purcSweep->addAction(SavePicture1);
    purcSweep->addAction(ResetView1);
    rcSweep->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rcSweep, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { purcSweep->popup(rcSweep->mapToGlobal(position)); });

    connect(rbReflection, &QRadioButton::clicked, this, &TfrmSweep::rbFixtureClick);
    connect(rbSeries, &QRadioButton::clicked, this, &TfrmSweep::rbFixtureClick);
    // Finishing an edit in either box reanalyses in the fixture already shown.
    for (TNumIO2* box : {nioDelay, nioSeriesOhm})
        connect(box->Box(), &QLineEdit::editingFinished, this, &TfrmSweep::FixtureSettingsChange);
    connect(cbView, &QComboBox::currentIndexChanged, this, &TfrmSweep::cbViewChange);
    connect(rcSweep, &TRChart::OnMouseMoveInChart, this, &TfrmSweep::rcSweepMouseMoveInChart);
    connect(rcSweep, &TRChart::ViewRequested, this, &TfrmSweep::rcSweepViewRequested);
    connect(rcSweep, &TRChart::ResetRequested, this, &TfrmSweep::btnResetViewClick);
    connect(btnResetView, &QPushButton::clicked, this, &TfrmSweep::btnResetViewClick);
    connect(ResetView1, &QAction::triggered, this, &TfrmSweep::btnResetViewClick);
    connect(btnSavePicture, &QPushButton::clicked, this, &TfrmSweep::btnSavePictureClick);
    connect(SavePicture1, &QAction::triggered, this, &TfrmSweep::btnSavePictureClick);
    connect(Copytoclipboard1, &QAction::triggered, this, &TfrmSweep::Copytoclipboard1Click);
    connect(btnCopyTable, &QPushButton::clicked, this, &TfrmSweep::btnCopyTableClick);
    // The button is relayed to AddFitToLogRequested; nothing in this window logs the fit.
    connect(btnAddFitToLog, &QPushButton::clicked, this, &TfrmSweep::AddFitToLogRequested);
    // Before any file is loaded, the analyser view is chosen and ShowAnalysis disables the
    // controls and shows the prompt to load a file.
    FillViews(sweep::ChartView::Analyser);
    ShowAnalysis();
}

// The right-hand panel, as wide whatever the window's size: files, fixture, view, messages and
// the fit.
// What does not fit the window's height scrolls; the buttons stay below.
QWidget* TfrmSweep::MakePanel() {
    auto* outer = new QWidget(this);
    auto* scroll = new QScrollArea(outer);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setBackgroundRole(QPalette::Button);
    auto* panel = new QWidget(scroll);
    panel->setFixedWidth(kPanelWidth);
    scroll->setWidget(panel);
    // The outer width is the panel's plus a vertical scroll bar's, so the bar, when it appears,
    // sits beside the panel rather than over it.
    outer->setFixedWidth(kPanelWidth + scroll->verticalScrollBar()->sizeHint().width());
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 2, 0, 0);

    lblFiles = new QLabel(panel);
    lblFiles->setWordWrap(true);
    layout->addWidget(lblFiles);

    auto* fixture = new QGroupBox(QStringLiteral("Fixture"), panel);
    auto* fixtureLayout = new QVBoxLayout(fixture);
    fixtureLayout->setContentsMargins(8, 4, 8, 6);
    fixtureLayout->setSpacing(3);
    rbReflection = new QRadioButton(QStringLiteral("Reflection: crystal at port 1 (S11)"), fixture);
    rbSeries = new QRadioButton(QStringLiteral("Series-through: port 1 to port 2 (S21)"), fixture);
    rbReflection->setChecked(true);
    nioDelay = new TNumIO2(fixture, {.InputFormat = TNumIO2::itFloat,
                                     .Caption = QStringLiteral("Port delay, one way"),
                                     .Unit = QStringLiteral("ps"),
                                     .CaptionWidth = 150,
                                     .BoxWidth = 70,
                                     .RangeLow = -1e6,
                                     .RangeHigh = 1e6});
    nioDelay->SetNioText(QStringLiteral("0"));
    nioDelay->setToolTip(QStringLiteral("The electrical delay between each port's calibration "
                                        "plane and the crystal; negative to take delay out."));
    nioSeriesOhm = new TNumIO2(fixture, {.InputFormat = TNumIO2::itFloat,
                                         .Caption = QStringLiteral("Resistance on each side"),
                                         .Unit = QStringLiteral("\u03A9"),
                                         .CaptionWidth = 150,
                                         .BoxWidth = 70,
                                         .RangeLow = 1e-3,
                                         .RangeHigh = 1e6});
    nioSeriesOhm->SetNioText(QStringLiteral("50"));
    nioSeriesOhm->setToolTip(QStringLiteral("What the crystal sees on each side in series-through: "
                                            "50 \u03A9 in a plain fixture, 12.5 \u03A9 in the "
                                            "IEC 60444 \u03C0-network."));
    for (TNumIO2* box : {nioDelay, nioSeriesOhm})
        box->setFixedSize(kPanelWidth - 30, 22);
    for (QWidget* control :
         std::initializer_list<QWidget*>{rbReflection, rbSeries, nioDelay, nioSeriesOhm})
        fixtureLayout->addWidget(control);
    layout->addWidget(fixture);

    auto* viewRow = new QHBoxLayout;
    auto* viewCaption = new QLabel(QStringLiteral("&Show"), panel);
    cbView = new QComboBox(panel);
    viewCaption->setBuddy(cbView);
    cbView->setAccessibleName(QStringLiteral("Show"));
    viewRow->addWidget(viewCaption);
    viewRow->addWidget(cbView, 1);
    layout->addLayout(viewRow);

    lblPoints = new QLabel(panel);
    lblPoints->setWordWrap(true);
    lblPoints->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblPoints);

    // Seven rows of six columns: name, fit, uncertainty, four-point value, difference and
    // difference in Hz, as ShowFitTable fills them.
    tblFit = new QTableWidget(7, 6, panel);
    tblFit->verticalHeader()->hide();
    tblFit->verticalHeader()->setDefaultSectionSize(19);
    tblFit->horizontalHeader()->setFixedHeight(20);
    tblFit->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tblFit->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tblFit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tblFit->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Room for seven 19-pixel rows, the 20-pixel header and 4 pixels of frame: 133 + 20 + 4 = 157
    // pixels, with vertical scrolling off.
    tblFit->setFixedHeight(7 * 19 + 20 + 4);
    tblFit->setAccessibleName(QStringLiteral("Fitted circuit and four-point results"));
    layout->addWidget(tblFit);
    lblFitError = new QLabel(panel);
    lblFitError->setWordWrap(true);
    lblFitError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblFitError);
    lblVerdict = new QLabel(panel);
    lblVerdict->setWordWrap(true);
    lblVerdict->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblVerdict);
    lblFitNote = new QLabel(panel);
    lblFitNote->setWordWrap(true);
    layout->addWidget(lblFitNote);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 0, 0, 0);
    btnAddFitToLog = new QPushButton(QStringLiteral("&Add fit to log"), outer);
    btnCopyTable = new QPushButton(QStringLiteral("Copy &table"), outer);
    for (QPushButton* button : {btnAddFitToLog, btnCopyTable})
        button->setAutoDefault(false);
    buttons->addWidget(btnAddFitToLog);
    buttons->addStretch(1);
    buttons->addWidget(btnCopyTable);
    auto* outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    outerLayout->addWidget(scroll, 1);
    outerLayout->addLayout(buttons);
    return outer;
}

// The members change only after reading and analysis both return, so a throwing call leaves the
// shown sweep in place. A refused setting from before is cleared. The default view is chosen on
// the first load or when the fixture differs; otherwise the current view stays.
const sweep::SweepAnalysis& TfrmSweep::Load(const std::vector<std::string>& paths) {
    std::vector<sweep::SweepFile> files = sweep::ReadSweepFiles(paths);
    // No fixture is forced here; the fixture used is read back from the first sweep of the result.
    sweep::SweepAnalysis analysis = sweep::AnalyseSweepFiles(files, Options(std::nullopt));
    // This is evaluated before the members are replaced, so it compares against the sweep that was
    // shown before.
    const bool fixtureChanged = !HasSweep() || analysis.Sweeps.front().fixture != m_fixture;
    m_files = std::move(files);
    m_analysis = std::move(analysis);
    m_fixture = m_analysis.Sweeps.front().fixture;
    m_settingsError.clear();
    FillViews(fixtureChanged ? sweep::DefaultView(m_fixture) : View());
    ShowAnalysis();
    return m_analysis;
}

// The delay box is in picoseconds and the analysis takes seconds: 25 ps gives 2.5e-11 s. The
// series resistance is passed whatever the fixture.
sweep::AnalysisOptions TfrmSweep::Options(std::optional<sweep::Fixture> fixture) const {
    sweep::AnalysisOptions options;
    options.Sweep = {.fixture = fixture,
                     .SeriesOhm = nioSeriesOhm->GetNioValue(),
                     .DelaySeconds = nioDelay->GetNioValue() * 1e-12};
    return options;
}

// Analyses the files again in the fixture with the window's settings; what can't be used is
// said in the window, and the sweep shown stays.
void TfrmSweep::Analyse(std::optional<sweep::Fixture> fixture) {
    if (!HasSweep())
        return;
    m_settingsError.clear();
    // Written as not-above-zero so that a value that is not a number is refused too. A refused
    // setting leaves the analysis and the chart as they were.
    if (!(nioSeriesOhm->GetNioValue() > 0)) {
        m_settingsError = QStringLiteral("The resistance on each side must be above 0 \u03A9.");
        ShowMessages();
        return;
    }
    try {
        m_analysis = sweep::AnalyseSweepFiles(m_files, Options(fixture));
    } catch (const sweep::ReadError& error) {
        m_settingsError = Text(sweep::ReadErrorSentence(error.what()));
        // The radio buttons go back to the fixture still shown, undoing a click that asked for
        // another.
        ShowFixture(m_fixture);
        ShowMessages();
        return;
    }
    const sweep::Fixture previous = m_fixture;
    m_fixture = m_analysis.Sweeps.front().fixture;
    // Switching from reflection to series picks the series default view, while a delay change
    // keeps the view the user chose.
    FillViews(m_fixture != previous ? sweep::DefaultView(m_fixture) : View());
    ShowAnalysis();
    // Measuring points go to listeners only when their extraction succeeded.
    if (m_analysis.Points.Ok())
        emit PointsExtracted(m_analysis.Points.MeasuringPoints());
}

void TfrmSweep::ShowSweep() {
    // The size and place are worked out on the first showing only; later showings keep wherever
    // the user left the window.
    if (!m_placed) {
        // Beside the owner by the outer sizes. Until the window system frames this window, the
        // owner's frame is the best guess of its own.
        QWidget* owner = parentWidget();
        const QMargins estimate = ReportedFrameMargins(*owner);
        const auto work = [owner] {
            QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
            return screen->availableGeometry();
        };
        // The least size the layout allows.
        const QSize least = minimumSize().expandedTo(minimumSizeHint());
        // Sizes are grown by the estimated frame margins so FrameBeside compares outer sizes. Its
        // result is shrunk back to a client size for resize.
        const QRect frame = FrameBeside(work(), owner->frameGeometry(), PartsToKeep(*owner),
                                        kPreferredSize.expandedTo(least).grownBy(estimate),
                                        least.grownBy(estimate));
        resize(frame.size().shrunkBy(estimate));
        // PlaceByFrame gets a function that gives the top-left beside the owner for an outer size.
        // Passing that size as both preferred and least means only the position is worked out.
        PlaceByFrame(*this, estimate, [owner, work](QSize own) {
            return FrameBeside(work(), owner->frameGeometry(), PartsToKeep(*owner), own, own)
                .topLeft();
        });
        m_placed = true;
    }
    // Because of WA_ShowWithoutActivating, the window comes to the front without taking the
    // keyboard.
    show();
    raise();
}

// The panel is 0 for the first status panel or 1 for the wide one.
QString TfrmSweep::StatusPanelText(int panel) const {
    return m_panels[panel]->text();
}

sweep::ChartView TfrmSweep::View() const {
    // The index is -1 while the combo box is empty, and clamping it to 0 yields the first view.
    const int index = std::max(0, cbView->currentIndex());
    return sweep::kChartViews[static_cast<std::size_t>(index)];
}

void TfrmSweep::FillViews(sweep::ChartView selected) {
    // The signal blocker stops clearing and refilling from calling cbViewChange with a passing
    // index. The names depend on m_fixture, so the list is rebuilt whenever the fixture changes.
    const QSignalBlocker blocker(cbView);
    cbView->clear();
    for (sweep::ChartView view : sweep::kChartViews)
        cbView->addItem(Text(sweep::ViewName(view, m_fixture)));
    const auto at = std::find(sweep::kChartViews.begin(), sweep::kChartViews.end(), selected);
    cbView->setCurrentIndex(static_cast<int>(at - sweep::kChartViews.begin()));
}

void TfrmSweep::ShowFixture(sweep::Fixture fixture) {
    rbReflection->setChecked(fixture == sweep::Fixture::Reflection);
    rbSeries->setChecked(fixture == sweep::Fixture::Series);
    // The resistance box is used only in series-through, and only while a sweep is loaded.
    nioSeriesOhm->setEnabled(HasSweep() && fixture == sweep::Fixture::Series);
}

void TfrmSweep::rbFixtureClick() {
    const sweep::Fixture chosen =
        rbSeries->isChecked() ? sweep::Fixture::Series : sweep::Fixture::Reflection;
    // Clicking the button that is already on does nothing.
    if (chosen != m_fixture)
        Analyse(chosen);
}

void TfrmSweep::FixtureSettingsChange() {
    Analyse(m_fixture);
}

void TfrmSweep::cbViewChange() {
    m_chart.Show(HasSweep() ? &m_analysis : nullptr, View());
}

void TfrmSweep::ShowAnalysis() {
    ShowFixture(m_fixture);
    // Every listed control follows whether a sweep is loaded; ShowFixture has already set
    // nioSeriesOhm from the fixture as well.
    for (QWidget* control :
         std::initializer_list<QWidget*>{rbReflection, rbSeries, nioDelay, btnCopyTable,
                                         btnAddFitToLog, btnResetView, btnSavePicture, cbView})
        control->setEnabled(HasSweep());
    Copytoclipboard1->setEnabled(HasSweep());
    SavePicture1->setEnabled(HasSweep());
    QStringList names;
    for (const sweep::SweepFile& file : m_files)
        names.append(Text(file.Name));
    lblFiles->setText(names.isEmpty() ? QStringLiteral("No sweep file loaded.")
                                      : names.join(QStringLiteral(", ")));
    setWindowTitle(names.isEmpty()
                       ? QStringLiteral("Sweep")
                       : QStringLiteral("Sweep \u2013 ") + names.join(QStringLiteral(", ")));
    ShowMessages();
    ShowFitTable();
    m_chart.Show(HasSweep() ? &m_analysis : nullptr, View());
}

// Errors in red, the rest as it is; a refused setting first, since the sweep shown is older.
void TfrmSweep::ShowMessages() {
    // With no sweep, only the prompt is shown, and ShowFitTable hides the table, the verdict and
    // the error.
    if (!HasSweep()) {
        lblPoints->setText(QStringLiteral("Load a sweep file in the main window (Ctrl+O)."));
        return;
    }
    std::vector<sweep::Message> messages;
    if (!m_settingsError.isEmpty())
        messages.push_back({m_settingsError.toStdString(), true});
    for (const sweep::Message& message : sweep::FixtureWarnings(m_files, m_fixture))
        messages.push_back(message);
    for (const sweep::Message& message : sweep::PointsMessages(m_analysis))
        messages.push_back(message);
    QStringList lines;
    for (const sweep::Message& message : messages) {
        // The text is escaped because the label renders the span and the line breaks as rich text.
        const QString text = Text(message.Text).toHtmlEscaped();
        lines.append(message.Error
                         ? QStringLiteral("<span style=\"color:#c00000\">%1</span>").arg(text)
                         : text);
    }
    lblPoints->setText(lines.join(QStringLiteral("<br>")));
}

void TfrmSweep::ShowFitTable() {
    // The table is built even with no sweep, but it is used only when HasSweep holds.
    const sweep::FitTable table = sweep::MakeFitTable(m_analysis);
    const bool showTable = HasSweep() && table.Ok;
    tblFit->setVisible(showTable);
    lblFitError->setVisible(HasSweep() && !table.Ok);
    lblVerdict->setVisible(showTable);
    if (!HasSweep()) {
        lblFitNote->clear();
        return;
    }
    if (!table.Ok) {
        // When the fit failed, the first note is taken as the reason.
        lblFitError->setText(Text(table.Notes.front()));
        lblFitNote->clear();
        return;
    }
    QStringList headings;
    for (const std::string& heading : table.Headings)
        headings.append(Text(heading));
    tblFit->setHorizontalHeaderLabels(headings);
    for (int r = 0; r < static_cast<int>(table.Rows.size()); ++r) {
        const sweep::FitTableRow& row = table.Rows[static_cast<std::size_t>(r)];
        const QString cells[] = {Text(row.Name),      Text(row.Fit),        Text(row.Uncertainty),
                                 Text(row.FourPoint), Text(row.Difference), Text(row.DifferenceHz)};
        for (int c = 0; c < 6; ++c)
            tblFit->setItem(r, c, Cell(cells[c], c == 0 ? Qt::AlignLeft : Qt::AlignRight));
    }
    // Wider than the panel, the table scrolls across, and its bar takes a row's room.
    const int rowsHeight = 7 * 19 + tblFit->horizontalHeader()->height() + 4;
    // The check runs after filling, because ResizeToContents sizes the columns from the new texts.
    // For example, 157 pixels grows by the bar's height when the columns overflow.
    const bool across = tblFit->horizontalHeader()->length() > tblFit->viewport()->width();
    tblFit->setFixedHeight(rowsHeight +
                           (across ? tblFit->horizontalScrollBar()->sizeHint().height() : 0));
    QStringList verdict;
    for (const std::string& line : table.Verdict)
        verdict.append(Text(line));
    // The verdict lines run together as one paragraph, while each note gets a line of its own.
    lblVerdict->setText(verdict.join(u' '));
    QStringList notes;
    for (const std::string& note : table.Notes)
        notes.append(Text(note));
    lblFitNote->setText(notes.join(u'\n'));
}

QString TfrmSweep::TableText() const {
    if (!HasSweep())
        return {};
    // The description takes the delay in seconds from the box, the same value the analysis used.
    return Text(sweep::FitTableText(
        sweep::MakeFitTable(m_analysis),
        sweep::SweepDescription(m_analysis, Options(m_fixture).Sweep.DelaySeconds)));
}

void TfrmSweep::rcSweepMouseMoveInChart(QObject*, bool InChart, Qt::KeyboardModifiers,
                                        double rMousePosX, double rMousePosY) {
    // Outside the chart, the panels keep the last readout.
    if (!InChart)
        return;
    if (const auto texts = m_chart.Readout(rMousePosX, rMousePosY)) {
        m_panels[0]->setText((*texts)[0]);
        m_panels[1]->setText((*texts)[1]);
    }
}

void TfrmSweep::rcSweepViewRequested(const TrcView& view) {
    // The box the chart asks for, including the second axis's limits, is handed on to m_chart to
    // zoom.
    m_chart.Zoom({.XMin = view.XMin,
                  .XMax = view.XMax,
                  .YMin = view.YMin,
                  .YMax = view.YMax,
                  .Y2Min = view.Y2Min,
                  .Y2Max = view.Y2Max});
}

void TfrmSweep::btnResetViewClick() {
    m_chart.Reset();
}

QImage TfrmSweep::ChartPicture() const {
    // The same arguments as the SVG rendering in SavePicture, so the clipboard, PNG and SVG
    // pictures match.
    return rcSweep->Picture(false, TSweepChart::kReadoutClass);
}

// Returns an empty string on success, or a sentence naming the path with native separators. Any
// name not ending in .svg is written as PNG, so chart.jpg still gets PNG data.
QString TfrmSweep::SavePicture(const QString& path) const {
    const QString failed = QStringLiteral("Cannot write %1.").arg(QDir::toNativeSeparators(path));
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(rcSweep->size());
        svg.setViewBox(QRect(QPoint(0, 0), rcSweep->size()));
        svg.setTitle(windowTitle());
        QPainter painter;
        if (!painter.begin(&svg))
            return failed;
        rcSweep->Render(painter, false, TSweepChart::kReadoutClass);
        painter.end();
        // QSvgGenerator writes on end(), so success is judged by the file having content
        // afterwards.
        return QFileInfo(path).size() > 0 ? QString() : failed;
    }
    return ChartPicture().save(path, "PNG") ? QString() : failed;
}

void TfrmSweep::btnSavePictureClick() {
    if (!HasSweep())
        return;
    QFileDialog dialog(this, QStringLiteral("Save picture"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(
        {QStringLiteral("PNG picture (*.png)"), QStringLiteral("SVG drawing (*.svg)")});
    dialog.setDefaultSuffix(QStringLiteral("png"));
    // The default suffix follows the chosen filter, so a name typed without an extension gets .svg
    // or .png.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter.contains(QStringLiteral("svg")) ? QStringLiteral("svg")
                                                                       : QStringLiteral("png"));
    });
    if (!m_pictureFolder.isEmpty())
        dialog.setDirectory(m_pictureFolder);
    // The suggested name is the first file's name up to its last dot, plus .png: xtal.07.s1p gives
    // xtal.07.png.
    dialog.selectFile(QFileInfo(Text(m_files.front().Name)).completeBaseName() +
                      QStringLiteral(".png"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().front();
    // The folder is remembered for the next save in this session, even if the write then fails.
    m_pictureFolder = QFileInfo(path).absolutePath();
    if (const QString error = SavePicture(path); !error.isEmpty())
        ShowErrorBox(this, error);
}

void TfrmSweep::Copytoclipboard1Click() {
    QGuiApplication::clipboard()->setImage(ChartPicture());
}

void TfrmSweep::btnCopyTableClick() {
    QGuiApplication::clipboard()->setText(TableText());
}

// The chart's scales follow its size.
bool TfrmSweep::eventFilter(QObject* watched, QEvent* event) {
    // A resize refreshes the chart, and the event is still passed on so the chart handles it too.
    if (watched == rcSweep && event->type() == QEvent::Resize)
        m_chart.Refresh();
    return QWidget::eventFilter(watched, event);
}

} // namespace quarvo

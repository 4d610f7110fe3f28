#include "ui/u_frmSweep.h"

#include "sweep/compare.h"
#include "sweep/plot.h"
#include "ui/errorbox.h"
#include "ui/startup.h"
#include "ui/widgets/rchart.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>

#include <algorithm>

namespace quarvo {

namespace {

constexpr int kChartWidth = 600;
constexpr int kChartHeight = 430;
constexpr int kLegendHeight = 20;
constexpr int kPanelLeft = kChartWidth + 8;
constexpr int kPanelWidth = 360;
constexpr int kStatusBarHeight = 19;
constexpr QSize kClientSize(kPanelLeft + kPanelWidth + 8,
                            kChartHeight + kLegendHeight + kStatusBarHeight);

// The analyser's colours: green R, magenta X, brown phase on a pale yellow plot.
const QColor kRColor(0, 150, 0);
const QColor kXColor(200, 0, 200);
const QColor kPhaseColor(150, 80, 0);
const QColor kModelColor(90, 90, 90);
const QColor kPlotColor(255, 255, 192);
const QColor kReadoutColor(0, 0, 255);

// Item classes: measured curves 1 + the sweep's index, then these.
constexpr int kModelClass = 10;
constexpr int kPointClass = 20;
constexpr int kReadoutClass = 30;

TrcScale ChartScale(const sweep::PlotScale& scale, const QString& caption) {
    return {.Min = scale.Min,
            .Max = scale.Max,
            .TickStep = scale.TickStep,
            .Decimals = scale.Decimals,
            .Caption = caption,
            .Inscription = {}};
}

void DrawCurve(TRChart& chart, const std::vector<sweep::PlotPoint>& curve) {
    for (const sweep::PlotPoint& point : curve) {
        if (point.NewLine)
            chart.MoveTo(point.x, point.y);
        else
            chart.DrawTo(point.x, point.y);
    }
}

// The model dotted over the measured curves, so both show where they agree. One pixel wide:
// a wider pen paints some fifteen times slower, and every readout repaints.
void DrawCurves(TRChart& chart, const sweep::SweepCurves& curves, bool model) {
    chart.SetDataStyle(model ? Qt::DotLine : Qt::SolidLine);
    chart.SetDataAxis(0);
    chart.SetDataColor(model ? kModelColor : kRColor);
    DrawCurve(chart, curves.R);
    chart.SetDataColor(model ? kModelColor : kXColor);
    DrawCurve(chart, curves.X);
    chart.SetDataAxis(1);
    chart.SetDataColor(model ? kModelColor : kPhaseColor);
    DrawCurve(chart, curves.Phase);
    chart.SetDataAxis(0);
    chart.SetDataStyle(Qt::SolidLine);
}

QString LegendEntry(const QColor& color, const QString& line, const QString& text) {
    return QStringLiteral("<span style=\"color:%1\">%2</span>&nbsp;%3")
        .arg(color.name(), line, text);
}

QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

} // namespace

TfrmSweep::TfrmSweep(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Sweep"));
    setFont(WindowFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFixedSize(kClientSize);
    // Loading a file shows the window; the keyboard stays in the main window for Calculate.
    setAttribute(Qt::WA_ShowWithoutActivating);

    rcSweep = new TRChart(this);
    rcSweep->setGeometry(0, 0, kChartWidth, kChartHeight);
    rcSweep->SetMargins({64, 24, 44, 40});
    rcSweep->SetPlotColor(kPlotColor);
    rcSweep->SetGridPen(QPen(QColor(170, 170, 130), 1, Qt::DashLine));
    rcSweep->setAccessibleName(QStringLiteral("Sweep: R, X and phase against frequency"));
    lblLegend = new QLabel(this);
    lblLegend->setGeometry(8, kChartHeight, kChartWidth - 8, kLegendHeight);
    const QString solid = QStringLiteral("&#9472;&#9472;");
    lblLegend->setText(
        LegendEntry(kRColor, solid, QStringLiteral("R")) + QStringLiteral("&nbsp;&nbsp;&nbsp;") +
        LegendEntry(kXColor, solid, QStringLiteral("X")) + QStringLiteral("&nbsp;&nbsp;&nbsp;") +
        LegendEntry(kPhaseColor, solid, QStringLiteral("phase of \u0393")) +
        QStringLiteral("&nbsp;&nbsp;&nbsp;") +
        LegendEntry(kModelColor, QStringLiteral("\u00b7\u00b7\u00b7\u00b7"),
                    QStringLiteral("fitted circuit")) +
        QStringLiteral("&nbsp;&nbsp;&nbsp;(1) to (4) measuring points"));

    lblFiles = new QLabel(QStringLiteral("No sweep file loaded."), this);
    lblFiles->setGeometry(kPanelLeft, 6, kPanelWidth, 28);
    lblFiles->setWordWrap(true);
    lblFiles->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* fixture = new QGroupBox(QStringLiteral("Fixture"), this);
    fixture->setGeometry(kPanelLeft, 36, kPanelWidth, 58);
    rbReflection = new QRadioButton(QStringLiteral("Reflection: crystal at port 1 (S11)"), fixture);
    rbReflection->setGeometry(8, 16, kPanelWidth - 16, 18);
    rbSeries = new QRadioButton(QStringLiteral("Series-through: port 1 to port 2 (S21)"), fixture);
    rbSeries->setGeometry(8, 35, kPanelWidth - 16, 18);
    rbReflection->setChecked(true);

    auto* viewCaption = new QLabel(QStringLiteral("Show"), this);
    viewCaption->setGeometry(kPanelLeft, 100, 40, 22);
    cbView = new QComboBox(this);
    cbView->setGeometry(kPanelLeft + 40, 100, kPanelWidth - 40, 22);
    cbView->addItems(
        {QStringLiteral("Series resonance (points 1 to 3)"), QStringLiteral("Whole sweep")});
    cbView->setAccessibleName(QStringLiteral("Show"));

    lblPoints = new QLabel(this);
    lblPoints->setGeometry(kPanelLeft, 128, kPanelWidth, 62);
    lblPoints->setWordWrap(true);
    lblPoints->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblPoints->setTextInteractionFlags(Qt::TextSelectableByMouse);

    tblFit = new QTableWidget(7, 4, this);
    tblFit->setGeometry(kPanelLeft, 194, kPanelWidth, 7 * 19 + 22);
    tblFit->setHorizontalHeaderLabels({QString(), QStringLiteral("Fit"),
                                       QStringLiteral("Four-point"),
                                       QStringLiteral("Difference, %")});
    tblFit->verticalHeader()->hide();
    tblFit->verticalHeader()->setDefaultSectionSize(19);
    tblFit->horizontalHeader()->setFixedHeight(20);
    tblFit->setColumnWidth(0, 60);
    tblFit->setColumnWidth(1, 100);
    tblFit->setColumnWidth(2, 100);
    tblFit->horizontalHeader()->setStretchLastSection(true);
    tblFit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tblFit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tblFit->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblFit->setAccessibleName(QStringLiteral("Fitted circuit and four-point results"));
    lblFitError = new QLabel(this);
    lblFitError->setGeometry(tblFit->geometry());
    lblFitError->setWordWrap(true);
    lblFitError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblFitError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblFitError->hide();

    lblFitNote = new QLabel(this);
    lblFitNote->setGeometry(kPanelLeft, tblFit->geometry().bottom() + 4, kPanelWidth, 60);
    lblFitNote->setWordWrap(true);
    lblFitNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    btnCopyTable = new QPushButton(QStringLiteral("Copy table"), this);
    btnCopyTable->setGeometry(kPanelLeft + kPanelWidth - 90, kChartHeight - 12, 90, 24);
    btnCopyTable->setAutoDefault(false);
    btnAddFitToLog = new QPushButton(QStringLiteral("&Add fit to log"), this);
    btnAddFitToLog->setGeometry(kPanelLeft + kPanelWidth - 198, kChartHeight - 12, 100, 24);
    btnAddFitToLog->setAutoDefault(false);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setGeometry(0, kClientSize.height() - kStatusBarHeight, kClientSize.width(),
                            kStatusBarHeight);
    StatusBar1->setSizeGripEnabled(false);
    for (QLabel*& panel : m_panels) {
        panel = new QLabel(StatusBar1);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    m_panels[0]->setFixedWidth(110);
    StatusBar1->addWidget(m_panels[0]);
    StatusBar1->addWidget(m_panels[1], 1);

    purcSweep = new QMenu(this);
    Copytoclipboard1 = new QAction(QStringLiteral("Copy to clip board"), this);
    purcSweep->addAction(Copytoclipboard1);
    rcSweep->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rcSweep, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { purcSweep->popup(rcSweep->mapToGlobal(position)); });

    connect(rbReflection, &QRadioButton::clicked, this, &TfrmSweep::rbFixtureClick);
    connect(rbSeries, &QRadioButton::clicked, this, &TfrmSweep::rbFixtureClick);
    connect(cbView, &QComboBox::currentIndexChanged, this, &TfrmSweep::cbViewChange);
    connect(rcSweep, &TRChart::OnMouseMoveInChart, this, &TfrmSweep::rcSweepMouseMoveInChart);
    connect(Copytoclipboard1, &QAction::triggered, this, &TfrmSweep::Copytoclipboard1Click);
    connect(btnCopyTable, &QPushButton::clicked, this, &TfrmSweep::btnCopyTableClick);
    connect(btnAddFitToLog, &QPushButton::clicked, this, &TfrmSweep::AddFitToLogRequested);
    ShowAnalysis();
}

const sweep::SweepAnalysis& TfrmSweep::Load(const std::vector<std::string>& paths) {
    std::vector<sweep::SweepFile> files = sweep::ReadSweepFiles(paths);
    sweep::SweepAnalysis analysis = sweep::AnalyseSweepFiles(files);
    m_files = std::move(files);
    m_analysis = std::move(analysis);
    m_fixture = m_analysis.Sweeps.front().fixture;
    ShowAnalysis();
    return m_analysis;
}

void TfrmSweep::ShowSweep() {
    if (!m_placed) {
        const QWidget* owner = parentWidget();
        // The platform window must exist before its frame, and so the outer size, is known.
        winId();
        const QRect over = owner->frameGeometry();
        const QSize own = frameGeometry().size();
        QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
        const QRect desktop = screen->availableVirtualGeometry();
        move(std::max(over.left() + (over.width() - own.width()) / 2, desktop.left()),
             std::max(over.top() + (over.height() - own.height()) / 2, desktop.top()));
        m_placed = true;
    }
    show();
    raise();
}

QString TfrmSweep::StatusPanelText(int panel) const {
    return m_panels[panel]->text();
}

void TfrmSweep::ShowFixture(sweep::Fixture fixture) {
    rbReflection->setChecked(fixture == sweep::Fixture::Reflection);
    rbSeries->setChecked(fixture == sweep::Fixture::Series);
}

void TfrmSweep::rbFixtureClick() {
    const sweep::Fixture chosen =
        rbSeries->isChecked() ? sweep::Fixture::Series : sweep::Fixture::Reflection;
    if (chosen == m_fixture || m_files.empty())
        return;
    try {
        sweep::AnalysisOptions options;
        options.Sweep.fixture = chosen;
        m_analysis = sweep::AnalyseSweepFiles(m_files, options);
    } catch (const sweep::ReadError& error) {
        ShowFixture(m_fixture);
        ShowErrorBox(this, QString::fromStdString(error.what()));
        return;
    }
    m_fixture = chosen;
    ShowAnalysis();
    if (m_analysis.Points.Ok())
        emit PointsExtracted(m_analysis.Points.MeasuringPoints());
}

void TfrmSweep::cbViewChange() {
    DrawSweep();
}

void TfrmSweep::ShowAnalysis() {
    ShowFixture(m_fixture);
    rbReflection->setEnabled(HasSweep());
    rbSeries->setEnabled(HasSweep());
    QStringList names;
    for (const sweep::SweepFile& file : m_files)
        names.append(QString::fromStdString(file.Name));
    lblFiles->setText(names.isEmpty() ? QStringLiteral("No sweep file loaded.")
                                      : names.join(QStringLiteral(", ")));

    const sweep::Extraction& points = m_analysis.Points;
    QString message;
    if (!HasSweep())
        message = QStringLiteral("Load a sweep file in the main window (Ctrl+O).");
    else if (points.Ok())
        message = QStringLiteral("Measuring points 1 to 4 found.");
    else
        message = QStringLiteral("<span style=\"color:#c00000\">%1</span>")
                      .arg(QString::fromStdString(points.Error).toHtmlEscaped());
    for (const std::string& warning : points.Warnings)
        message += QStringLiteral("<br>") + QString::fromStdString(warning).toHtmlEscaped();
    lblPoints->setText(message);
    ShowFitTable();
    DrawSweep();
}

void TfrmSweep::ShowFitTable() {
    const sweep::CircuitFit& fit = m_analysis.Fit;
    const bool showTable = HasSweep() && fit.Ok();
    tblFit->setVisible(showTable);
    lblFitError->setVisible(!showTable);
    btnCopyTable->setEnabled(HasSweep());
    if (!HasSweep()) {
        lblFitError->clear();
        lblFitNote->clear();
        return;
    }
    if (!fit.Ok()) {
        lblFitError->setText(QStringLiteral("No fitted circuit: ") +
                             QString::fromStdString(fit.Error));
        lblFitNote->clear();
        return;
    }
    std::string why;
    const auto fourPoint = FourPointResults(why);
    const auto rows = sweep::CompareWithFourPoint(fit, fourPoint);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const sweep::ComparisonRow& row = rows[r];
        QString name = QString::fromStdString(row.Name);
        if (!row.Unit.empty())
            name += QStringLiteral(", ") + QString::fromStdString(row.Unit);
        tblFit->setItem(r, 0, Cell(name, Qt::AlignLeft));
        tblFit->setItem(
            r, 1,
            Cell(QString::fromStdString(sweep::FixedText(row.Fit, row.Decimals)), Qt::AlignRight));
        tblFit->setItem(r, 2,
                        Cell(row.FourPoint ? QString::fromStdString(
                                                 sweep::FixedText(*row.FourPoint, row.Decimals))
                                           : QStringLiteral("-"),
                             Qt::AlignRight));
        tblFit->setItem(r, 3,
                        Cell(row.DifferencePercent ? QString::fromStdString(sweep::DifferenceText(
                                                         *row.DifferencePercent))
                                                   : QString(),
                             Qt::AlignRight));
    }
    std::string note =
        std::string(sweep::kCentreFrequencyNote) + "\nFit: " + sweep::ResidualText(fit) + ".";
    // The extraction's own message stands above the table already.
    if (!m_analysis.Points.Ok())
        note += "\nNo four-point results: not all four measuring points were found.";
    else if (!why.empty())
        note += "\nNo four-point results: " + why;
    lblFitNote->setText(QString::fromStdString(note));
}

std::optional<TMotionalParameters> TfrmSweep::FourPointResults(std::string& why) const {
    if (!m_analysis.Points.Ok())
        why = m_analysis.Points.Error;
    else if (m_analysis.FourPointFault != cfNone)
        why = CalcFaultMessage(m_analysis.FourPointFault);
    else
        return m_analysis.FourPoint;
    return std::nullopt;
}

QString TfrmSweep::TableText() const {
    if (!HasSweep())
        return {};
    const sweep::CircuitFit& fit = m_analysis.Fit;
    if (!fit.Ok())
        return lblFitError->text() + u'\n';
    std::string note;
    const auto fourPoint = FourPointResults(note);
    return QString::fromStdString(
        sweep::ComparisonText(sweep::CompareWithFourPoint(fit, fourPoint), fit, note));
}

void TfrmSweep::DrawSweep() {
    rcSweep->ClearGraf();
    m_markPlaced = false;
    const auto view = cbView->currentIndex() == 1 ? sweep::PlotView::WholeSweep
                                                  : sweep::PlotView::SeriesResonance;
    const sweep::PlotRange range = sweep::ViewRange(m_analysis, view);
    const sweep::PlotScale frequency = sweep::FrequencyScale(range);
    const sweep::PlotScale ohm = sweep::OhmScale(sweep::LargestOhm(m_analysis.Sweeps, range));
    rcSweep->SetXScale(ChartScale(frequency, QStringLiteral("Frequency, MHz")));
    rcSweep->SetYScale(ChartScale(ohm, QStringLiteral("R, X, ohm")));
    rcSweep->SetY2Scale(ChartScale(sweep::PhaseScale(), QStringLiteral("Phase of \u0393, deg")));

    const sweep::PlotRange drawn{frequency.Min * 1e6, frequency.Max * 1e6};
    for (std::size_t s = 0; s < m_analysis.Sweeps.size(); ++s) {
        const sweep::Sweep& measured = m_analysis.Sweeps[s];
        const sweep::IndexSpan span = sweep::PointsToDraw(measured, drawn);
        rcSweep->SetClassDefault(1 + static_cast<int>(s));
        DrawCurves(*rcSweep, sweep::MeasuredCurves(measured, span.First, span.Count), false);
    }
    rcSweep->SetClassDefault(kModelClass);
    DrawCurves(*rcSweep, sweep::ModelCurves(m_analysis.Fit, drawn, 2000), true);
    MarkMeasuringPoints(ohm.Max);
    rcSweep->ShowGraf();
}

// A cross on each curve at each point found, and its number at the top; numbers that would run
// into the one before go a line lower.
void TfrmSweep::MarkMeasuringPoints(double labelTop) {
    rcSweep->SetClassDefault(kPointClass);
    rcSweep->SetDataColor(Qt::black);
    const int lineHeight = QFontMetrics(rcSweep->font()).height();
    double previousX = -1e9;
    int row = 0;
    const auto& points = m_analysis.Points.Points;
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (!points[k].Found)
            continue;
        const double x = points[k].Frequency / 1e6;
        const sweep::Complex z(points[k].R, points[k].X);
        rcSweep->SetDataAxis(0);
        rcSweep->MarkAt(x, z.real(), TRChart::kMarkBoldCross);
        rcSweep->MarkAt(x, z.imag(), TRChart::kMarkBoldCross);
        rcSweep->SetDataAxis(1);
        rcSweep->MarkAt(x, sweep::GammaPhaseDegrees(z), TRChart::kMarkBoldCross);
        rcSweep->SetDataAxis(0);
        const double pixelX = rcSweep->ScaleToPixel(x, labelTop).x();
        row = pixelX - previousX < 24 ? row + 1 : 0;
        previousX = pixelX;
        const QPointF top = rcSweep->ScaleToPixel(x, labelTop);
        const double y = rcSweep->PixelToScale(top + QPointF(0, row * lineHeight)).y();
        rcSweep->TextAt(x, y, QStringLiteral("(%1)").arg(k + 1));
    }
}

void TfrmSweep::rcSweepMouseMoveInChart(QObject*, bool InChart, Qt::KeyboardModifiers,
                                        double rMousePosX, double rMousePosY) {
    if (!InChart || !HasSweep())
        return;
    int nearest = -1;
    double best = 0;
    for (std::size_t s = 0; s < m_analysis.Sweeps.size(); ++s) {
        double distance = 0;
        const int found = rcSweep->FindNearestItemScreen(rMousePosX, rMousePosY, tkEverything,
                                                         1 + static_cast<int>(s), distance);
        if (found >= 0 && (nearest < 0 || distance < best)) {
            nearest = found;
            best = distance;
        }
    }
    if (nearest < 0)
        return;
    const TrcChartItem item = rcSweep->GetItemParams(nearest);
    const sweep::Sweep& measured = m_analysis.Sweeps[item.ClassNumber - 1];
    // The mark is always the item added last.
    if (m_markPlaced)
        rcSweep->RemoveLastItem();
    rcSweep->SetClassDefault(kReadoutClass);
    rcSweep->SetDataColor(kReadoutColor);
    rcSweep->SetDataAxis(item.Axis);
    rcSweep->MarkAt(item.x, item.y, TRChart::kMarkBoldCross);
    rcSweep->SetDataAxis(0);
    m_markPlaced = true;
    rcSweep->ShowGraf();
    const auto texts = sweep::PointReadout(measured, sweep::NearestIndex(measured, item.x * 1e6),
                                           m_analysis.Sweeps.size() > 1);
    m_panels[0]->setText(QString::fromStdString(texts[0]));
    m_panels[1]->setText(QString::fromStdString(texts[1]));
}

void TfrmSweep::Copytoclipboard1Click() {
    rcSweep->CopyToClipboard(false);
}

void TfrmSweep::btnCopyTableClick() {
    QGuiApplication::clipboard()->setText(TableText());
}

} // namespace quarvo

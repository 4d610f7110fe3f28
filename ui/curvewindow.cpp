#include "ui/curvewindow.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QStatusBar>
#include <QWindow>

#include "log/samplelog.h"
#include "ui/errorbox.h"
#include "ui/startup.h"

namespace quarvo {

namespace {

constexpr Qt::WindowFlags kToolWindowFlags =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

TrcScale LoadCapacitanceScale() {
    return {.Min = 0,
            .Max = 40,
            .TickStep = 10,
            .Decimals = 1,
            .Caption = QStringLiteral("Load capacitance, pF"),
            .Inscription = {}};
}

} // namespace

std::string ReadoutNumber(double value) {
    return FormatFixed(value, 2, ".");
}

TCurveWindow::TCurveWindow(QWidget* owner, const TMotionalParameters& results,
                           const TCurveWindowDesign& design)
    : QDialog(owner, kToolWindowFlags), m_results(results), m_chart(new TRChart(this)),
      StatusBar1(new QStatusBar(this)), purcPull(new QMenu(this)),
      Copytoclipboard1(new QAction(QStringLiteral("Copy to clip board"), this)),
      m_sampler(design.Sampler) {
    setWindowTitle(design.Caption);
    setFont(WindowFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFixedSize(design.ClientSize);

    const int chartHeight = design.ClientSize.height() - kStatusBarHeight;
    m_chart->setGeometry(0, 0, design.ClientSize.width(), chartHeight);
    m_chart->SetXScale(LoadCapacitanceScale());
    m_chart->SetYScale(design.YScale);

    StatusBar1->setGeometry(0, chartHeight, design.ClientSize.width(), kStatusBarHeight);
    StatusBar1->setSizeGripEnabled(false);
    for (QLabel*& panel : m_panels) {
        panel = new QLabel(StatusBar1);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    m_panels[0]->setFixedWidth(design.StatusPanel0Width);
    StatusBar1->addWidget(m_panels[0]);
    StatusBar1->addWidget(m_panels[1], 1);

    purcPull->addAction(Copytoclipboard1);
    m_chart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_chart, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { purcPull->popup(m_chart->mapToGlobal(position)); });
}

QString TCurveWindow::StatusPanelText(int panel) const {
    return m_panels[panel]->text();
}

void TCurveWindow::DrawCurve() {
    m_chart->ClearGraf();
    m_markPlaced = false;
    m_chart->SetDataColor(Qt::red);
    TLoadCurve curve;
    const TCalcFault fault = m_sampler(m_results.Cm, m_results.C0, curve);
    m_chart->MoveTo(curve.Start.LoadCapacitance, curve.Start.Value);
    for (const TCurvePoint& point : curve.Points)
        m_chart->DrawTo(point.LoadCapacitance, point.Value);
    if (fault != cfNone) {
        ShowErrorBox(this, QString::fromStdString(CalcFaultMessage(fault)));
        return;
    }
    m_chart->ShowGraf();
}

std::optional<TrcChartItem> TCurveWindow::MarkNearest(bool InChart, double rMousePosX,
                                                      double rMousePosY) {
    if (!InChart)
        return std::nullopt;
    double distance = 0;
    const int nearest = m_chart->FindNearestItemScreen(rMousePosX, rMousePosY, tkEverything,
                                                       TRChart::kAllClasses, distance);
    if (nearest < 0)
        return std::nullopt;
    const TrcChartItem item = m_chart->GetItemParams(nearest);
    // The mark is always the item added last.
    if (m_markPlaced)
        m_chart->RemoveLastItem();
    m_chart->MarkAt(item.x, item.y, TRChart::kMarkBoldCross);
    m_markPlaced = true;
    m_chart->ShowGraf();
    return item;
}

void TCurveWindow::SetStatusTexts(const std::string& panel0, const std::string& panel1) {
    m_panels[0]->setText(QString::fromStdString(panel0));
    m_panels[1]->setText(QString::fromStdString(panel1));
}

void TCurveWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCurveWindow::showEvent(QShowEvent* event) {
    // The first showing goes where the window system puts new windows; QDialog's own showEvent
    // would centre the window over the main window at every showing. A later showing keeps the
    // place the user left it at: a window whose position was never set is placed anew by the
    // window manager each time it is mapped, so the position is set to where it is.
    if (!event->spontaneous()) {
        QWindow* window = windowHandle();
        if (m_shownBefore && window != nullptr)
            window->setPosition(window->position());
        m_shownBefore = true;
    }
    QWidget::showEvent(event);
}

void TCurveWindow::CopyChart() {
    // Qt's clipboard reports no failure to take the clipboard, so there is nothing to show here
    // when another program holds it.
    m_chart->CopyToClipboard(false);
}

} // namespace quarvo

/*
 * Configures the shared curve window to plot a crystal's frequency shift in ppm against load
 * capacitance, with SamplePullingCurve supplying the points on a fixed 100 to 700 ppm scale. The
 * curve is redrawn whenever the program shows the window. Moving the mouse over the chart marks
 * the nearest point and writes its capacitance and shifted frequency into the two status panels.
 */
#include "ui/u_frmPulling.h"

#include <QAction>
#include <QShowEvent>

#include "calc/regional.h"
#include "log/samplelog.h"

namespace quarvo {

namespace {

TCurveWindowDesign PullingDesign() {
    return {.Caption = QStringLiteral("Crystal Frequency Pulling Curve vs Load Capacitance"),
            .ClientSize = {335, 325},
            .StatusPanel0Width = 75,
            .YScale = {.Min = 100,
                       .Max = 700,
                       .TickStep = 100,
                       .Decimals = 0,
                       .Caption = QStringLiteral("Delta frequency shift, PPM"),
                       .Inscription = {}},
            .Sampler = SamplePullingCurve};
}

} // namespace

TfrmPulling::TfrmPulling(QWidget* owner, const TMotionalParameters& results)
    : TCurveWindow(owner, results, PullingDesign()), rcPull(m_chart) {
    connect(rcPull, &TRChart::OnMouseMoveInChart, this, &TfrmPulling::rcPullMouseMoveInChart);
    connect(Copytoclipboard1, &QAction::triggered, this, &TfrmPulling::Copytoclipboard1Click);
}

void TfrmPulling::showEvent(QShowEvent* event) {
    // Only a show the program asks for redraws; a spontaneous one from the window system, such as
    // restoring from minimised, keeps the curve already drawn.
    if (!event->spontaneous())
        FormShow();
    TCurveWindow::showEvent(event);
}

void TfrmPulling::FormShow() {
    DrawCurve();
}

void TfrmPulling::rcPullMouseMoveInChart(QObject*, bool InChart, Qt::KeyboardModifiers,
                                         double rMousePosX, double rMousePosY) {
    const auto point = MarkNearest(InChart, rMousePosX, rMousePosY);
    // When MarkNearest yields no point, the status panels keep their last texts.
    if (!point)
        return;
    // The frequency follows the regional settings, the curve values do not.
    SetStatusTexts(ReadoutNumber(point->x) + " pF",
                   FormatFixed(m_results.fs, 2, UserDecimalSeparator()) + "Hz + " +
                       ReadoutNumber(point->y) + " ppm");
}

void TfrmPulling::Copytoclipboard1Click() {
    CopyChart();
}

} // namespace quarvo

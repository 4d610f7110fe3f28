/*
 * Builds the trim-sensitivity window on the shared curve-window base, which owns the chart, the
 * nearest-point mark and the clipboard copy. The design fixes the caption, the size, a 0 to 80 y
 * scale in steps of 20, and the sampling function. The curve is redrawn each time the program
 * shows the window.
 */
#include "ui/u_frmTS.h"

#include <QAction>
#include <QShowEvent>

namespace quarvo {

namespace {

TCurveWindowDesign TrimSensitivityDesign() {
    // The values are positive; the "-" in front of every tick label reads them as a falling
    // shift per pF.
    return {.Caption = QStringLiteral("Trim sensivity vs. Load capacitance"),
            .ClientSize = {353, 317},
            .StatusPanel0Width = 100,
            .YScale = {.Min = 0,
                       .Max = 80,
                       .TickStep = 20,
                       .Decimals = 0,
                       .Caption = QStringLiteral("Trim sensivity, PPM/pF"),
                       .Inscription = QStringLiteral("-")},
            .Sampler = SampleTrimSensitivityCurve};
}

} // namespace

// m_chart belongs to the base, which is fully built before rcTS is initialised.
TfrmTS::TfrmTS(QWidget* owner, const TMotionalParameters& results)
    : TCurveWindow(owner, results, TrimSensitivityDesign()), rcTS(m_chart) {
    connect(rcTS, &TRChart::OnMouseMoveInChart, this, &TfrmTS::rcTSMouseMoveInChart);
    connect(Copytoclipboard1, &QAction::triggered, this, &TfrmTS::Copytoclipboard1Click);
}

void TfrmTS::showEvent(QShowEvent* event) {
    // Spontaneous shows come from the window system, for example when a minimised window is
    // restored, and they keep the curve already drawn.
    if (!event->spontaneous())
        FormShow();
    TCurveWindow::showEvent(event);
}

void TfrmTS::FormShow() {
    DrawCurve();
}

void TfrmTS::rcTSMouseMoveInChart(QObject*, bool InChart, Qt::KeyboardModifiers, double rMousePosX,
                                  double rMousePosY) {
    const auto point = MarkNearest(InChart, rMousePosX, rMousePosY);
    if (!point)
        return;
    SetStatusTexts(ReadoutNumber(point->x) + " pF", ReadoutNumber(point->y) + " ppm/pF");
}

void TfrmTS::Copytoclipboard1Click() {
    CopyChart();
}

} // namespace quarvo

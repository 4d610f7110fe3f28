// What the pulling and trim-sensitivity windows share: a chart above a two-panel status bar,
// the chart's popup menu, the drawing of a sampled curve and the readout mark.
#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

#include <optional>
#include <string>

#include "calc/loadcurve.h"
#include "calc/motional.h"
#include "ui/widgets/rchart.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;

namespace quarvo {

// Where the two windows differ.
struct TCurveWindowDesign {
    QString Caption;
    QSize ClientSize;
    int StatusPanel0Width = 0;
    TrcScale YScale;
    TCalcFault (*Sampler)(double Cm, double C0, TLoadCurve& Curve) = nullptr;
};

class TCurveWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kStatusBarHeight = 19;

    QString StatusPanelText(int panel) const;
    bool MarkPlaced() const { return m_markPlaced; }
    TRChart* Chart() const { return m_chart; }

protected:
    TCurveWindow(QWidget* owner, const TMotionalParameters& results,
                 const TCurveWindowDesign& design);

    // The showing: samples the curve from the current Cm and C0 and draws it; a sampling fault
    // is reported and leaves the points before it drawn.
    void DrawCurve();
    // Marks the item nearest the pointer and returns its point; nothing when the pointer lies
    // outside the plotting area.
    std::optional<TrcChartItem> MarkNearest(bool InChart, double rMousePosX, double rMousePosY);
    void SetStatusTexts(const std::string& panel0, const std::string& panel1);
    void CopyChart();
    // Only the close button and Alt+F4 close the window, not Escape.
    void keyPressEvent(QKeyEvent* event) override;
    // Leaves the placing to the window system, not QDialog's centring over the main window.
    void showEvent(QShowEvent* event) override;

    const TMotionalParameters& m_results;
    TRChart* const m_chart;

public:
    QStatusBar* const StatusBar1;
    QMenu* const purcPull;
    QAction* const Copytoclipboard1;

private:
    TCalcFault (*const m_sampler)(double, double, TLoadCurve&);
    QLabel* m_panels[2];
    bool m_markPlaced = false;
    bool m_shownBefore = false;
};

// The readout's text of a coordinate: two decimals and "." whatever the regional settings.
std::string ReadoutNumber(double value);

} // namespace quarvo

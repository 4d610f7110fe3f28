// The Sweep window's chart filled from the sweep library: the view's scales, curves, measuring
// points and legend handed to a TRChart, the user's zoom kept, and the readout of the sweep point
// nearest the pointer.
#pragma once

#include "sweep/plot.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace quarvo {

class TRChart;

class TSweepChart {
public:
    // Item classes: the measured sweeps 1 + their index, then these.
    static constexpr int kModelClass = 10;
    static constexpr int kPointClass = 20;
    static constexpr int kReadoutClass = 30;
    static constexpr int kGridClass = 40;

    explicit TSweepChart(TRChart& chart);

    // Draws the analysis (none: an empty chart) in the view, as it opens.
    void Show(const sweep::SweepAnalysis* analysis, sweep::ChartView view);
    // The view over another rectangle (a zoom or pan), or as it opens again.
    void Zoom(const sweep::ViewRect& rect);
    void Reset();
    // Draws again over the same rectangle, with scales for the chart's size.
    void Refresh();

    sweep::ChartView View() const { return m_view; }
    bool Zoomed() const { return m_zoom.has_value(); }
    // What the scales show.
    const sweep::ViewRect& Rect() const { return m_rect; }

    // Marks the measured point nearest the pointer (in the scale units of the left scale) and
    // returns its readout; none when no sweep point is drawn.
    std::optional<std::array<QString, 2>> Readout(double x, double y);

private:
    struct DrawnCurve {
        int FirstItem = 0;
        std::size_t Sweep = 0;
        std::vector<sweep::PlotPoint> Points;
    };

    void Draw();
    void DrawCurves(const std::vector<sweep::Curve>& curves, std::size_t sweep, bool model);
    void DrawMarks(const sweep::Sweep& like);
    void DrawSmithGrid();
    void SetLegend();

    TRChart& m_chart;
    const sweep::SweepAnalysis* m_analysis = nullptr;
    sweep::ChartView m_view = sweep::ChartView::Analyser;
    std::optional<sweep::ViewRect> m_zoom;
    sweep::ViewRect m_rect;
    std::vector<DrawnCurve> m_drawn;
    bool m_markPlaced = false;
};

} // namespace quarvo

// TRChart: an x-y chart of pen moves, lines, marks and texts over a framed plotting area with one
// X scale at the bottom, one Y scale at the left and optionally a second Y scale at the right,
// and optionally a title, a legend and labelled markers along the X scale. The chart only draws
// its items and reports the mouse (and, when zoomable, the view the user asks for); it computes
// no curves and no scales.
#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class QPainter;

namespace quarvo {

enum TrcItemKind {
    tkNone,
    tkEverything, // as a search filter: items of every kind
    tkMoveTo,
    tkLineTo,
    tkMarkAt,
    tkTextAt,
};

// One item of the chart. Its point (x, y) is the target of a move, the end of a line or the
// position of a mark, in scale units.
struct TrcChartItem {
    TrcItemKind Kind = tkNone;
    double x = 0;
    double y = 0;
    double StartX = 0; // lines only: the pen position the line starts from
    double StartY = 0;
    QRgb Color = 0;
    int MarkType = 0;                   // marks only
    int ClassNumber = 0;                // the chart's ClassDefault when the item was added
    int Axis = 0;                       // the Y scale of its point: 0 left, 1 right
    Qt::PenStyle Style = Qt::SolidLine; // lines only
    QString Text = {};                  // texts only: drawn centred below the point
    bool ClearOfLines = false;          // texts only: beside the point, where no line runs
};

// A labelled tick at a value of the scale.
struct TrcTick {
    double Value = 0;
    QString Label;
};

// A scale from Min to Max with a labelled tick every TickStep. Inscription is put in front of
// every tick label. Ticks, when given, replace the stepped ones.
struct TrcScale {
    double Min = 0;
    double Max = 1;
    double TickStep = 1;
    int Decimals = 0;
    QString Caption;
    QString Inscription;
    std::vector<TrcTick> Ticks = {};
};

// One entry of the legend: a short line in its colour and style (none for Qt::NoPen), then the
// text.
struct TrcLegendEntry {
    QColor Color;
    Qt::PenStyle Style = Qt::SolidLine;
    QString Text;
};

// A frequency (or other x) worth naming: a dotted line across the plotting area and the text
// above it, outside the area, where no curve runs.
struct TrcXMarker {
    double x = 0;
    QString Text;
};

// What the chart shows of its scales, in scale units: x, the left y and the right y.
struct TrcView {
    double XMin = 0, XMax = 1;
    double YMin = 0, YMax = 1;
    double Y2Min = 0, Y2Max = 1;
};

class TRChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMarginLeft = 50;
    static constexpr int kMarginRight = 20;
    static constexpr int kMarginTop = 20;
    static constexpr int kMarginBottom = 40;
    // Searches every item class.
    static constexpr int kAllClasses = 255;
    // Bold diagonal cross of 7 x 7 pixels.
    static constexpr int kMarkBoldCross = 25;

    explicit TRChart(QWidget* parent = nullptr);

    void SetXScale(const TrcScale& scale);
    void SetYScale(const TrcScale& scale);
    const TrcScale& XScale() const { return m_xScale; }
    const TrcScale& YScale() const { return m_yScale; }
    // The scale at the right; items on it are added after SetDataAxis(1).
    void SetY2Scale(const TrcScale& scale);
    const TrcScale& Y2Scale() const { return m_y2Scale; }
    bool HasY2Scale() const { return m_hasY2Scale; }
    void RemoveY2Scale();
    // Margins around the plotting area; kMarginLeft and the others by default.
    void SetMargins(const QMargins& margins);
    // Background of the plotting area; white by default.
    void SetPlotColor(const QColor& color);
    // The grid lines; solid lime by default.
    void SetGridPen(const QPen& pen);
    // Centred above everything; none by default.
    void SetTitle(const QString& title);
    const QString& Title() const { return m_title; }
    // Below the X caption, in rows as wide as the chart; none by default.
    void SetLegend(const std::vector<TrcLegendEntry>& legend);
    const std::vector<TrcLegendEntry>& Legend() const { return m_legend; }
    void SetXMarkers(const std::vector<TrcXMarker>& markers);
    const std::vector<TrcXMarker>& XMarkers() const { return m_xMarkers; }
    // One unit as long across as up, for the Smith chart: the shorter scale is widened about its
    // middle to fill the plotting area.
    void SetEqualAspect(bool equal);

    // Zoomable, the chart takes the wheel (zoom around the pointer; with Ctrl across only, with
    // Shift up only), a rectangle dragged with the left button (zoom to it), the middle button or
    // Shift with the left dragged (pan), the arrow keys (pan), + and - (zoom) and Home (reset),
    // and reports the view asked for. It does not change its scales itself.
    void SetZoomable(bool zoomable);
    // The scales' ranges as drawn, the equal aspect applied.
    TrcView CurrentView() const;

    // Colour of the items added from now on.
    QColor DataColor() const { return m_dataColor; }
    void SetDataColor(const QColor& color) { m_dataColor = color; }
    int ClassDefault() const { return m_classDefault; }
    void SetClassDefault(int classNumber) { m_classDefault = classNumber; }
    // Y scale and line style of the items added from now on.
    int DataAxis() const { return m_dataAxis; }
    void SetDataAxis(int axis) { m_dataAxis = axis; }
    void SetDataStyle(Qt::PenStyle style) { m_dataStyle = style; }

    void ClearGraf();
    void MoveTo(double x, double y);
    void DrawTo(double x, double y);
    void MarkAt(double x, double y, int markType);
    // Centred below the point, or beside it where the fewest lines run.
    void TextAt(double x, double y, const QString& text, bool clearOfLines = false);
    void RemoveLastItem();
    // Items are only drawn on the next redraw; this asks for it.
    void ShowGraf();

    int NumItems() const { return static_cast<int>(m_items.size()); }
    // Index must lie in [0, NumItems()).
    TrcChartItem GetItemParams(int index) const;
    // Index of the item whose point lies nearest (mx, my) in whole pixels, or -1 when no item
    // matches. Among equally near items the one added first wins.
    int FindNearestItemScreen(double mx, double my, TrcItemKind ItemID, int ClassNumber,
                              double& Dist) const;

    // The whole chart as it shows on screen, or in black and white; marks and texts of
    // hiddenClass are left out.
    QImage Picture(bool BlkWhite, int hiddenClass = -1) const;
    // Paints the chart at its size into any device (a picture file).
    void Render(QPainter& painter, bool BlkWhite, int hiddenClass = -1) const;
    // Puts Picture(BlkWhite) on the system clipboard.
    void CopyToClipboard(bool BlkWhite) const;

    // The plotting area, both frame lines included.
    QRect PlotArea() const;
    // Where the scale captions are drawn.
    QRect XCaptionRect() const;
    QRect YCaptionRect() const;
    QRect Y2CaptionRect() const;
    // Position in the chart's pixels, not rounded; axis 1 is the right Y scale.
    QPointF ScaleToPixel(double x, double y, int axis = 0) const;
    QPointF PixelToScale(QPointF pixel, int axis = 0) const;

    QSize sizeHint() const override;

    // The scales in words, for assistive technology: "<Y caption> from <min> to <max> against
    // <X caption> from <min> to <max>", written as the tick labels are.
    QString ScalesDescription() const;

signals:
    // Raised on every mouse move over the chart. InChart: the pointer lies in the plotting area,
    // its edges included; rMousePosX/Y: the pointer in scale units.
    void OnMouseMoveInChart(QObject* Sender, bool InChart, Qt::KeyboardModifiers Shift,
                            double rMousePosX, double rMousePosY);
    // Zoomable only: the view the user asks for, and Home.
    void ViewRequested(const quarvo::TrcView& view);
    void ResetRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Polyline {
        QRgb Color;
        Qt::PenStyle Style;
        std::vector<QPointF> Points;
    };
    // Scale units to pixels, worked out once for many points.
    struct Mapping {
        QRect Area;
        TrcView View;
        double Kx, Ky, Ky2;
        QPointF ToPixel(double x, double y, int axis) const;
    };
    // Where the parts go: the title, the marker rows, the plotting area, the legend rows.
    struct Layout {
        QRect Area;
        int MarkerTop = 0;
        std::vector<int> MarkerRows; // per marker
        int LegendTop = 0;
        std::vector<QPoint> LegendPlaces; // per entry, the top left of its line sample
    };

    void Paint(QPainter& painter, bool BlkWhite, int hiddenClass) const;
    void PaintScales(QPainter& painter) const;
    void PaintDecorations(QPainter& painter, bool BlkWhite) const;
    void PaintItems(QPainter& painter, bool BlkWhite, int hiddenClass) const;
    void AddItem(const TrcChartItem& item);
    const std::vector<Polyline>& Lines() const;
    const Layout& CurrentLayout() const;
    Mapping Map() const;
    void Invalidate();
    void CheckSize() const;
    // Where a text that keeps clear of the lines goes.
    QRect TextPlace(const TrcChartItem& item, const Mapping& map,
                    const std::vector<QRect>& taken) const;
    QRect PlainTextPlace(const TrcChartItem& item, const Mapping& map) const;
    void RequestZoom(double factor, QPointF around, bool acrossOnly, bool upOnly);
    void RequestPan(const TrcView& from, QPointF pixels);

    TrcScale m_xScale;
    TrcScale m_yScale;
    TrcScale m_y2Scale;
    bool m_hasY2Scale = false;
    QMargins m_margins{kMarginLeft, kMarginTop, kMarginRight, kMarginBottom};
    QColor m_plotColor = Qt::white;
    QPen m_gridPen{QColor(0, 255, 0)};
    QColor m_dataColor = Qt::black;
    int m_classDefault = 0;
    int m_dataAxis = 0;
    Qt::PenStyle m_dataStyle = Qt::SolidLine;
    QString m_title;
    std::vector<TrcLegendEntry> m_legend;
    std::vector<TrcXMarker> m_xMarkers;
    bool m_equalAspect = false;
    bool m_zoomable = false;
    // A rectangle being dragged, or a pan: where it started, and the view then.
    QRect m_band;
    bool m_banding = false;
    bool m_panning = false;
    QPointF m_dragStart;
    TrcView m_dragView;
    std::vector<TrcChartItem> m_items;
    double m_penX = 0;
    double m_penY = 0;
    // The lines joined into polylines in pixels, rebuilt when lines or moves change; marks come
    // and go with every readout and do not invalidate it.
    mutable std::vector<Polyline> m_lines;
    mutable bool m_linesValid = false;
    mutable std::vector<std::pair<int, QRect>> m_textPlaces; // item index, rectangle
    mutable bool m_textPlacesValid = false;
    mutable Layout m_layout;
    mutable bool m_layoutValid = false;
    mutable QSize m_laidOutSize;
};

} // namespace quarvo

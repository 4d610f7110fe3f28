// TRChart: an x-y chart of pen moves, lines, marks and texts over a framed plotting area with one
// X scale at the bottom, one Y scale at the left and optionally a second Y scale at the right.
// The chart only draws its items and reports the mouse; it computes no curves.
#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>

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
};

// A scale from Min to Max with a labelled tick every TickStep. Inscription is put in front of
// every tick label.
struct TrcScale {
    double Min = 0;
    double Max = 1;
    double TickStep = 1;
    int Decimals = 0;
    QString Caption;
    QString Inscription;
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
    // Margins around the plotting area; kMarginLeft and the others by default.
    void SetMargins(const QMargins& margins);
    // Background of the plotting area; white by default.
    void SetPlotColor(const QColor& color);
    // The grid lines; solid lime by default.
    void SetGridPen(const QPen& pen);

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
    void TextAt(double x, double y, const QString& text);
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

    // The whole chart as it shows on screen, or in black and white.
    QImage Picture(bool BlkWhite) const;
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
    QPointF PixelToScale(QPointF pixel) const;

    QSize sizeHint() const override;

    // The scales in words, for assistive technology: "<Y caption> from <min> to <max> against
    // <X caption> from <min> to <max>", written as the tick labels are.
    QString ScalesDescription() const;

signals:
    // Raised on every mouse move over the chart. InChart: the pointer lies in the plotting area,
    // its edges included; rMousePosX/Y: the pointer in scale units.
    void OnMouseMoveInChart(QObject* Sender, bool InChart, Qt::KeyboardModifiers Shift,
                            double rMousePosX, double rMousePosY);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct Polyline {
        QRgb Color;
        Qt::PenStyle Style;
        std::vector<QPointF> Points;
    };

    void Paint(QPainter& painter, bool BlkWhite) const;
    void PaintScales(QPainter& painter) const;
    void PaintItems(QPainter& painter, bool BlkWhite) const;
    void AddItem(const TrcChartItem& item);
    const std::vector<Polyline>& Lines() const;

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
    std::vector<TrcChartItem> m_items;
    double m_penX = 0;
    double m_penY = 0;
    // The lines joined into polylines in pixels, rebuilt when lines or moves change; marks come
    // and go with every readout and do not invalidate it.
    mutable std::vector<Polyline> m_lines;
    mutable bool m_linesValid = false;
};

} // namespace quarvo

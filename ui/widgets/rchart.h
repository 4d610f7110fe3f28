// TRChart: an x-y chart of pen moves, lines and marks over a framed plotting area with one
// X scale at the bottom and one Y scale at the left. The chart only draws its items and reports
// the mouse; it computes no curves.
#pragma once

#include <QColor>
#include <QImage>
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
    int MarkType = 0;    // marks only
    int ClassNumber = 0; // the chart's ClassDefault when the item was added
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

    // Colour of the items added from now on.
    QColor DataColor() const { return m_dataColor; }
    void SetDataColor(const QColor& color) { m_dataColor = color; }
    int ClassDefault() const { return m_classDefault; }
    void SetClassDefault(int classNumber) { m_classDefault = classNumber; }

    void ClearGraf();
    void MoveTo(double x, double y);
    void DrawTo(double x, double y);
    void MarkAt(double x, double y, int markType);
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
    // Position in the chart's pixels, not rounded.
    QPointF ScaleToPixel(double x, double y) const;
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
        std::vector<QPointF> Points;
    };

    void Paint(QPainter& painter, bool BlkWhite) const;
    void PaintScales(QPainter& painter) const;
    void PaintItems(QPainter& painter, bool BlkWhite) const;
    void AddItem(const TrcChartItem& item);
    const std::vector<Polyline>& Lines() const;

    TrcScale m_xScale;
    TrcScale m_yScale;
    QColor m_dataColor = Qt::black;
    int m_classDefault = 0;
    std::vector<TrcChartItem> m_items;
    double m_penX = 0;
    double m_penY = 0;
    // The lines joined into polylines in pixels, rebuilt when lines or moves change; marks come
    // and go with every readout and do not invalidate it.
    mutable std::vector<Polyline> m_lines;
    mutable bool m_linesValid = false;
};

} // namespace quarvo

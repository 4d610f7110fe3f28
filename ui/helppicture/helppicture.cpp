// Draws the help window's measuring instructions and writes them as a PNG.
// Runs during the build on the offscreen platform. All text is drawn with the one font file the
// program loads, never with a font of the build machine, so every build yields the same picture.
//
// Usage: helppicture <out.png> [font.ttf]; the font defaults to the program's Tahoma.

#include "ui/analyser_colours.h"
#include "ui/startup.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QRawFont>
#include <QStringList>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kPictureWidth = 709;
constexpr int kPictureHeight = 1066;
constexpr int kMargin = 20;
constexpr int kShotWidth = kPictureWidth - 2 * kMargin;

const QColor& kPlotColour = quarvo::analyser::kPlot;
const QColor kShotColour(240, 240, 240);
const QColor kShotBorder(150, 150, 150);
// Pure white is kept for the page alone.
const QColor kReadoutColour(252, 252, 252);
const QColor& kGridColour = quarvo::analyser::kGrid;
const QColor& kGreen = quarvo::analyser::kR;
const QColor& kMagenta = quarvo::analyser::kX;
const QColor& kBrown = quarvo::analyser::kPhase;
const QColor kRed(220, 0, 0);
const QColor kText(0, 0, 0);

// Both analyser scales (Z-R-X in ohm and phase in degrees) span the same range.
constexpr double kScaleLow = -100.0;
constexpr double kScaleHigh = 100.0;
constexpr double kScaleStep = 20.0;

QString g_family;

// Only the regular face is loaded: bold is emboldened from it, which reads better than Wine's
// bold Tahoma. No glyph may come from another font, nor may the rendering follow the machine's
// font settings.
QFont MakeFont(int pixels, bool bold = false) {
    QFont font(g_family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::NoSubpixelAntialias));
    return font;
}

QString Fixed(double value, int decimals) {
    std::array<char, 32> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                   std::chars_format::fixed, decimals);
    return ec == std::errc() ? QString::fromLatin1(buffer.data(), end - buffer.data()) : QString();
}

// The quadratic through three points, for curves that must pass the markers' readings exactly.
std::function<double(double)> Through(double x0, double y0, double x1, double y1, double x2,
                                      double y2) {
    return [=](double x) {
        return y0 * (x - x1) * (x - x2) / ((x0 - x1) * (x0 - x2)) +
               y1 * (x - x0) * (x - x2) / ((x1 - x0) * (x1 - x2)) +
               y2 * (x - x0) * (x - x1) / ((x2 - x0) * (x2 - x1));
    };
}

struct TTrace {
    QString name;
    QColor colour;
    std::function<double(double)> value; // frequency in MHz -> scale units
};

struct TReadoutRow {
    QString marker, frequency, phase, r, x;
};

struct TScreenshot {
    double fromMHz = 0, toMHz = 0;
    std::vector<double> labels;
    int labelDecimals = 0;
    std::vector<TTrace> traces;
    std::vector<std::pair<int, double>> markers; // number, frequency in MHz
    std::vector<TReadoutRow> readout;
};

// Geometry of one screenshot, relative to its top-left corner.
struct TShotLayout {
    int height = 0;
    QRect plot;
    int labelTop = 0;  // frequency labels
    int markerTop = 0; // marker triangles, numbers below them
};

constexpr int kBelowPlot = 50;
constexpr int kReadoutTop = 5;

int ReadoutRowHeight() {
    return QFontMetrics(MakeFont(11)).height() + 2;
}

// The readout block's height for a heading row and the given marker rows.
int ReadoutHeight(std::size_t markers) {
    return ReadoutRowHeight() * static_cast<int>(markers + 1) + 6;
}

// The plot starts below the readout block (its frame line included), with room for the scale
// headings, which stand right of the block.
int HeaderHeight(std::size_t mostMarkers) {
    return std::max(68, kReadoutTop + ReadoutHeight(mostMarkers) + 10);
}

TShotLayout LayoutShot(int height, int header) {
    TShotLayout l;
    l.height = height;
    l.plot = QRect(34, header, kShotWidth - 34 - 88, height - header - kBelowPlot);
    l.labelTop = l.plot.bottom() + 6;
    l.markerTop = l.plot.bottom() + 22;
    return l;
}

double XOf(const TScreenshot& s, const QRectF& plot, double mhz) {
    return plot.left() + (mhz - s.fromMHz) / (s.toMHz - s.fromMHz) * plot.width();
}

double YOf(const QRectF& plot, double value) {
    return plot.bottom() - (value - kScaleLow) / (kScaleHigh - kScaleLow) * plot.height();
}

void DrawArrowHead(QPainter& p, QPointF tip, QPointF from, const QColor& colour) {
    const QPointF d = tip - from;
    const double len = std::hypot(d.x(), d.y());
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    const double headLength = 9.0, headHalfWidth = 4.5;
    QPolygonF head;
    head << tip << tip - u * headLength + n * headHalfWidth
         << tip - u * headLength - n * headHalfWidth;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head);
    p.restore();
}

void DrawShot(QPainter& p, const TScreenshot& s, const TShotLayout& l) {
    p.save();
    const QRect frame(0, 0, kShotWidth, l.height);
    p.fillRect(frame, kShotColour);
    p.setPen(kShotBorder);
    p.drawRect(frame.adjusted(0, 0, -1, -1));

    const QRectF plot(l.plot);
    p.fillRect(l.plot, kPlotColour);

    // Legend of the traces, top left.
    p.setFont(MakeFont(11));
    QFontMetrics small(p.font());
    int lx = l.plot.left();
    const int legendY = 14;
    for (const TTrace& t : s.traces) {
        p.setPen(QPen(t.colour, 2));
        p.drawLine(lx, legendY, lx + 18, legendY);
        p.setPen(kText);
        p.drawText(lx + 23, legendY + small.ascent() / 2 - 1, t.name);
        lx += 23 + small.horizontalAdvance(t.name) + 16;
    }

    // Dashed horizontal grid at every scale step.
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen grid(kGridColour, 1, Qt::CustomDashLine);
    grid.setDashPattern({3, 3});
    p.setPen(grid);
    for (double v = kScaleLow + kScaleStep; v < kScaleHigh - 1e-9; v += kScaleStep) {
        const int y = static_cast<int>(std::lround(YOf(plot, v)));
        p.drawLine(l.plot.left() + 1, y, l.plot.right() - 1, y);
    }

    // Frequency axis: ticks and labels below the plot.
    p.setPen(kText);
    const int labelBaseline = l.labelTop + small.ascent();
    for (double f : s.labels) {
        const int x = static_cast<int>(std::lround(XOf(s, plot, f)));
        p.drawLine(x, l.plot.bottom() + 1, x, l.plot.bottom() + 4);
        const QString text = Fixed(f, s.labelDecimals);
        p.drawText(x - small.horizontalAdvance(text) / 2, labelBaseline + 2, text);
    }
    const QString unit = QStringLiteral("MHz");
    p.drawText(frame.right() - 8 - small.horizontalAdvance(unit), labelBaseline + 2, unit);

    // The two scales at the right: green Z-R-X, brown phase.
    const std::array<std::pair<QString, QColor>, 2> scales{
        std::pair{QStringLiteral("Z-R-X"), kGreen}, std::pair{QStringLiteral("Phase"), kBrown}};
    const std::array<int, 2> scaleRight{l.plot.right() + 40, l.plot.right() + 80};
    for (std::size_t i = 0; i < scales.size(); ++i) {
        p.setPen(scales[i].second);
        p.setFont(MakeFont(11, true));
        QFontMetrics bold(p.font());
        p.drawText(scaleRight[i] - bold.horizontalAdvance(scales[i].first), l.plot.top() - 8,
                   scales[i].first);
        p.setFont(MakeFont(11));
        for (double v = kScaleLow; v <= kScaleHigh + 1e-9; v += kScaleStep) {
            const int y = static_cast<int>(std::lround(YOf(plot, v)));
            const QString text = Fixed(v, 0);
            p.drawText(scaleRight[i] - small.horizontalAdvance(text), y + small.capHeight() / 2,
                       text);
        }
    }
    p.setPen(kText);
    for (double v = kScaleLow; v <= kScaleHigh + 1e-9; v += kScaleStep) {
        const int y = static_cast<int>(std::lround(YOf(plot, v)));
        p.drawLine(l.plot.right() + 1, y, l.plot.right() + 3, y);
    }
    p.setPen(QPen(kText, 1));
    p.drawRect(l.plot.adjusted(0, 0, -1, -1));

    // Traces, sampled four times per pixel and clipped to the plot area.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setClipRect(l.plot.adjusted(1, 1, -1, -1));
    const int samples = l.plot.width() * 4;
    for (const TTrace& t : s.traces) {
        QPolygonF line;
        for (int i = 0; i <= samples; ++i) {
            const double f = s.fromMHz + (s.toMHz - s.fromMHz) * i / samples;
            const double v = std::clamp(t.value(f), -1000.0, 1000.0);
            line << QPointF(XOf(s, plot, f), YOf(plot, v));
        }
        p.setPen(QPen(t.colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(line);
    }

    // Marker crosses on every trace that is on scale at the marker.
    p.setPen(QPen(kText, 1.4));
    for (const auto& [number, f] : s.markers) {
        for (const TTrace& t : s.traces) {
            const double v = t.value(f);
            if (v < kScaleLow || v > kScaleHigh)
                continue;
            const QPointF c(XOf(s, plot, f), YOf(plot, v));
            p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
            p.drawLine(c + QPointF(-4, 4), c + QPointF(4, -4));
        }
    }
    p.setClipping(false);

    // Marker triangles pointing up at the axis, their numbers under them.
    for (const auto& [number, f] : s.markers) {
        const double x = XOf(s, plot, f);
        QPolygonF tri;
        tri << QPointF(x, l.markerTop) << QPointF(x - 5, l.markerTop + 8)
            << QPointF(x + 5, l.markerTop + 8);
        p.setPen(Qt::NoPen);
        p.setBrush(kText);
        p.drawPolygon(tri);
        p.setBrush(Qt::NoBrush);
        p.setPen(kText);
        const QString text = QStringLiteral("(%1)").arg(number);
        p.drawText(
            QPointF(x - small.horizontalAdvance(text) / 2.0, l.markerTop + 10 + small.ascent()),
            text);
    }

    // Readout block at the top right: one row per marker under a heading row.
    const std::array<int, 5> columnWidth{26, 92, 56, 72, 68};
    int width = 0;
    for (int w : columnWidth)
        width += w;
    const int rowHeight = ReadoutRowHeight();
    const QRect block(l.plot.right() - width - 10, kReadoutTop, width + 10,
                      ReadoutHeight(s.readout.size()));
    p.setPen(kShotBorder);
    p.setBrush(kReadoutColour);
    p.drawRect(block);
    p.setBrush(Qt::NoBrush);
    auto drawRow = [&](int row, const TReadoutRow& r, bool heading) {
        const std::array<QString, 5> cells{r.marker, r.frequency, r.phase, r.r, r.x};
        const std::array<QColor, 5> colours{kText, kText, kBrown, kGreen, kMagenta};
        p.setFont(MakeFont(11, heading));
        QFontMetrics fm(p.font());
        int right = block.left() + 5;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            right += columnWidth[c];
            p.setPen(heading ? colours[c] : kText);
            p.drawText(right - fm.horizontalAdvance(cells[c]),
                       block.top() + 3 + row * rowHeight + fm.ascent() + 1, cells[c]);
        }
    };
    drawRow(0,
            {QStringLiteral("Mkr"), QStringLiteral("Frequency"), QStringLiteral("Phase"),
             QStringLiteral("R"), QStringLiteral("X")},
            true);
    for (std::size_t i = 0; i < s.readout.size(); ++i)
        drawRow(static_cast<int>(i) + 1, s.readout[i], false);

    p.restore();
}

// The red captions under a screenshot, each with an arrow up to its marker's number.
int DrawCaptions(QPainter& p, const TScreenshot& s, const TShotLayout& l, int shotTop) {
    p.save();
    p.setFont(MakeFont(13, true));
    QFontMetrics fm(p.font());
    const int arrowTop = shotTop + l.markerTop + 10 + QFontMetrics(MakeFont(11)).height() + 2;
    const int textTop = shotTop + l.height + 18;
    for (const auto& [number, f] : s.markers) {
        const double x = kMargin + XOf(s, QRectF(l.plot), f);
        const QString caption = QStringLiteral("Measuring point %1").arg(number);
        const double w = fm.horizontalAdvance(caption);
        const double left = std::clamp(x - w / 2, double(kMargin), kPictureWidth - kMargin - w);
        p.setPen(QPen(kRed, 2));
        const QPointF tail(x, textTop - 2), tip(x, arrowTop);
        p.drawLine(tail, tip + QPointF(0, 6));
        DrawArrowHead(p, tip, tail, kRed);
        p.setPen(kRed);
        p.drawText(QPointF(left, textTop + fm.ascent()), caption);
    }
    p.restore();
    return textTop + fm.height();
}

struct TRun {
    QString text;
    bool emphasis = false;
};

// One line of text made of runs; emphasised runs are the red measuring-point references.
void DrawRuns(QPainter& p, int x, int baseline, const std::vector<TRun>& runs) {
    for (const TRun& run : runs) {
        p.setFont(MakeFont(13, run.emphasis));
        p.setPen(run.emphasis ? kRed : kText);
        p.drawText(x, baseline, run.text);
        x += QFontMetrics(p.font()).horizontalAdvance(run.text);
    }
}

// Word-wrapped lines of the body text; explicit line breaks are kept.
QStringList WrapLines(const QString& text) {
    const QFontMetrics fm(MakeFont(13));
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QString line;
        for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + u' ' + word;
            if (!line.isEmpty() && fm.horizontalAdvance(longer) > kShotWidth) {
                lines << line;
                line = word;
            } else {
                line = longer;
            }
        }
        lines << line;
    }
    return lines;
}

int LinePitch() {
    return QFontMetrics(MakeFont(13)).lineSpacing() + 3;
}

int WrappedHeight(const QString& text) {
    return LinePitch() * static_cast<int>(WrapLines(text).size());
}

int DrawParagraph(QPainter& p, int top, const QString& text) {
    p.setFont(MakeFont(13));
    p.setPen(kText);
    const int ascent = QFontMetrics(p.font()).ascent();
    for (const QString& line : WrapLines(text)) {
        p.drawText(kMargin, top + ascent, line);
        top += LinePitch();
    }
    return top;
}

TScreenshot FirstShot() {
    const double f1 = 12.996257, f2 = 12.996612, f3 = 12.996948;
    TScreenshot s;
    s.fromMHz = 12.99620;
    s.toMHz = 12.99700;
    s.labels = {12.99620, 12.99640, 12.99660, 12.99680, 12.99700};
    s.labelDecimals = 5;
    const auto r = Through(f1, 30.2, f2, 31.2, f3, 32.6);
    const double slope = (112.5 - 0.1) / (f3 - f2);
    // The unwrapped phase passes -45, -180.5 and -314.9 deg; the analyser wraps it to +-180.
    const auto phase = Through(f1, -45.0, f2, -180.5, f3, -314.9);
    s.traces = {
        {QStringLiteral("R"), kGreen, r},
        {QStringLiteral("X"), kMagenta, [=](double f) { return 0.1 + slope * (f - f2); }},
        {QStringLiteral("Phase"), kBrown,
         [=](double f) { return std::remainder(phase(f), 360.0); }},
    };
    s.markers = {{1, f1}, {2, f2}, {3, f3}};
    s.readout = {
        {QStringLiteral("1"), QStringLiteral("12.996257 MHz"), QStringLiteral("-45,0°"),
         QStringLiteral("30,2 \u2126"), QString()},
        {QStringLiteral("2"), QStringLiteral("12.996612 MHz"), QStringLiteral("179,5°"),
         QStringLiteral("31,2 \u2126"), QStringLiteral("0,1 \u2126")},
        {QStringLiteral("3"), QStringLiteral("12.996948 MHz"), QStringLiteral("45,1°"),
         QStringLiteral("32,6 \u2126"), QStringLiteral("112,5 \u2126")},
    };
    return s;
}

TScreenshot SecondShot() {
    const double fs = 12.996612, fa = 13.010974;
    TScreenshot s;
    s.fromMHz = 12.99550;
    s.toMHz = 13.03000;
    s.labels = {13.000, 13.010, 13.020, 13.030};
    s.labelDecimals = 3;
    // Offsets in kHz from the series resonance: the swing spans well under a kHz.
    const auto khz = [=](double f) { return (f - fs) * 1000.0; };
    s.traces = {
        {QStringLiteral("R"), kGreen,
         [=](double f) {
             const double d = khz(f);
             return d < 0 ? 31.2 + 12.0 * d * d : 31.2 + 250.0 * d * d;
         }},
        {QStringLiteral("X"), kMagenta,
         [=](double f) { return f <= fa ? 100.0 * khz(f) / 0.45 : -2288.3; }},
        {QStringLiteral("Phase"), kBrown,
         [=](double f) {
             const double u = khz(f) / 0.2;
             return 150.0 * u * std::exp(-u * u / 2.0);
         }},
    };
    s.markers = {{4, fa}};
    s.readout = {
        {QStringLiteral("4"), QStringLiteral("13.010974 MHz"), QStringLiteral("0,0°"),
         QStringLiteral("123131,3 \u2126"), QStringLiteral("-2288,3 \u2126")},
    };
    return s;
}

QImage DrawPicture() {
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    const QString intro = QStringLiteral(
        "Measure the crystal with the network analyser in reflection mode.\n"
        "Display the phase curve, the X (reactance) curve and the R (resistance) curve.\n"
        "Adjust the frequency span until the display looks like the screenshot below:");
    const QString readHeading =
        QStringLiteral("From this measurement the following values are to be read:");
    const std::vector<std::vector<TRun>> bullets{
        {{QStringLiteral("the frequency where the phase is as close as possible to -45° ")},
         {QStringLiteral("(measuring point 1)"), true}},
        {{QStringLiteral("the frequency where the phase is as close as possible to +45° ")},
         {QStringLiteral("(measuring point 3)"), true}},
        {{QStringLiteral("the frequency where X passes from - to + ")},
         {QStringLiteral("(measuring point 2)"), true}},
        {{QStringLiteral("Rs where the phase passes 0° ")},
         {QStringLiteral("(measuring point 2)"), true}},
    };
    const QString sweep = QStringLiteral(
        "Then make a new sweep with the upper frequency raised until X changes from a positive "
        "to a negative value, as in the screenshot below:");
    const QString closing = QStringLiteral(
        "At measuring point 4, where X crosses 0 from + to -, read the frequency: this is the "
        "parallel resonance frequency.");

    const QFontMetrics body(MakeFont(13));
    const int bulletPitch = LinePitch() + 1;
    const int captionBand = 18 + QFontMetrics(MakeFont(13, true)).height();
    const int top = 16, bottom = 18, gap = 14;
    const int text = WrappedHeight(intro) + WrappedHeight(readHeading) + 4 +
                     bulletPitch * static_cast<int>(bullets.size()) + WrappedHeight(sweep) +
                     WrappedHeight(closing);
    const int fixed = top + text + 2 * captionBand + 5 * gap + bottom;
    const int shotHeight = (kPictureHeight - fixed) / 2;

    // Both screenshots share one layout, whichever has the longer readout.
    const TScreenshot first = FirstShot();
    const TScreenshot second = SecondShot();
    const int header = HeaderHeight(std::max(first.readout.size(), second.readout.size()));

    // A screenshot with its red captions below it; returns where the text goes on.
    const auto drawShotAt = [&](const TScreenshot& shot, int top) {
        const TShotLayout layout = LayoutShot(shotHeight, header);
        p.save();
        p.translate(kMargin, top);
        DrawShot(p, shot, layout);
        p.restore();
        return DrawCaptions(p, shot, layout, top) + gap;
    };

    int y = DrawParagraph(p, top, intro) + gap;
    y = drawShotAt(first, y);

    y = DrawParagraph(p, y, readHeading) + 4;
    for (const auto& runs : bullets) {
        const int baseline = y + body.ascent();
        p.setPen(Qt::NoPen);
        p.setBrush(kText);
        p.drawEllipse(QPointF(kMargin + 12, baseline - body.xHeight() / 2.0), 2.5, 2.5);
        p.setBrush(Qt::NoBrush);
        DrawRuns(p, kMargin + 24, baseline, runs);
        y += bulletPitch;
    }
    y = DrawParagraph(p, y + gap, sweep) + gap;
    y = drawShotAt(second, y);

    DrawParagraph(p, y, closing);
    return image;
}

// Loads the font file and checks that its family name reaches exactly this file: a font of the
// same name installed on the machine would otherwise draw some or all of the text.
bool UseFontFile(const QString& path) {
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
        return false;
    g_family = QFontDatabase::applicationFontFamilies(id).value(0);
    const QRawFont fromFile(path, 11);
    const QRawFont drawnWith = QRawFont::fromFont(MakeFont(11));
    if (!fromFile.isValid() || !drawnWith.isValid() ||
        fromFile.fontTable("head") != drawnWith.fontTable("head") ||
        fromFile.fontTable("name") != drawnWith.fontTable("name"))
        return false;
    // Every character the picture shows has its glyph there. (The readouts write the ohm sign
    // U+2126: the font has no Greek capital omega.)
    QString shown = QStringLiteral("°\u2126");
    for (char c = ' '; c <= '~'; ++c)
        shown += QLatin1Char(c);
    const QFontMetrics metrics(MakeFont(11));
    return std::all_of(shown.begin(), shown.end(), [&](QChar c) { return metrics.inFont(c); });
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fputs("usage: helppicture <out.png> [font.ttf]\n", stderr);
        return 2;
    }
    const QString font = QString::fromLocal8Bit(argc > 2 ? argv[2] : quarvo::WineTahomaPath);
    if (!UseFontFile(font)) {
        std::fprintf(stderr,
                     "helppicture: cannot draw with the Tahoma-compatible font %s, which the "
                     "program uses as well; install the Debian package fonts-wine "
                     "(tools/install-deps.sh does)\n",
                     font.toLocal8Bit().constData());
        return 1;
    }
    const QImage image = DrawPicture();
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "helppicture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

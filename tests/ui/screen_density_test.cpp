// The windows on a screen of higher density (run with QT_SCALE_FACTOR set): they grow in
// proportion, and no caption is cut or spills out of the space it is drawn in.
#include "ui/startup.h"
#include "ui/u_frmHelp.h"
#include "ui/u_frmMain.h"
#include "ui/u_frmPulling.h"
#include "ui/u_frmTS.h"
#include "ui/widgets/numio2.h"
#include "ui/widgets/numlab.h"
#include "ui/widgets/rchart.h"
#include "ui_test_fixture.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QtTest>
#include <memory>

using namespace quarvo;

namespace {

// The factor this run was started with; 1 when none is set.
qreal ScaleFactor() {
    // An unset, non-numeric or non-positive value gives 1; for example, "1.5" gives 1.5.
    const QByteArray value = qgetenv("QT_SCALE_FACTOR");
    bool ok = false;
    const double factor = value.toDouble(&ok);
    return ok && factor > 0 ? factor : 1.0;
}

// Black window text on light faces and white boxes; frame lines are lighter than this.
bool IsInk(QRgb pixel) {
    // qGray runs from 0 to 255, so only dark pixels count as ink.
    return qGray(pixel) < 110;
}

// Returns the smallest rectangle holding every ink pixel in the region, clipped to the image, and
// an empty rectangle when there is none. Uniting a null QRect with the first pixel yields that
// pixel, so the box starts there.
QRect InkBox(const QImage& image, const QRect& region) {
    QRect box;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (IsInk(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The ink of the whole text, drawn alone in the same font at the same density.
QRect FullTextInk(const QString& text, const QFont& font, int flags, qreal factor) {
    const QFontMetrics metrics(font);
    // The canvas is the text advance plus 40 wide and the line height plus 20 high, so centred
    // text keeps a margin all round and none of its ink is cut.
    const QSize logical(metrics.horizontalAdvance(text) + 40, metrics.height() + 20);
    // The image is allocated in device pixels, with the ratio set so the painter works in logical
    // units. The ink box therefore comes out in device pixels, the same units as a grabbed window.
    QImage image(logical * factor, QImage::Format_RGB32);
    image.setDevicePixelRatio(factor);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The caption's own flags are kept, so with TextShowMnemonic the '&' is hidden here as it is
    // on the widget.
    painter.drawText(QRect(QPoint(0, 0), logical), flags | Qt::AlignCenter, text);
    painter.end();
    return InkBox(image, image.rect());
}

// Scales a logical rectangle to device pixels and widens it to whole pixels. For example,
// QRect(10, 10, 5, 5) at 1.5 spans 15 to 22.5, which becomes left 15 and width 8.
QRect ToDevice(const QRect& logical, qreal factor) {
    return QRectF(QPointF(logical.topLeft()) * factor, QSizeF(logical.size()) * factor)
        .toAlignedRect();
}

// One text of a window: where its widget draws it and how.
struct TCaption {
    QString Name;
    // Points into the window being checked; the caption does not own it.
    const QWidget* Widget;
    QString Text;
    QRect Space; // in the widget's pixels
    int Flags;   // alignment and mnemonic, as drawn
    bool Framed; // drawn inside a frame: look for ink inside the space only
    // False where other text reaches into the space's rows, as the top tick label does into
    // the Y caption's.
    bool WholeHeight = true;
};

// Asks the button's style where it places the label, using an option filled from the button's
// state and text.
QRect ButtonContents(const QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
}

// Asks the style for the title rectangle, using frame line width 1 and the group box's own
// alignment.
QRect GroupBoxLabel(const QGroupBox* group) {
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.lineWidth = 1;
    option.textAlignment = group->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                          group);
}

// Every caption-bearing control the user sees in the main window.
std::vector<TCaption> MainWindowCaptions(const TfrmMain& w) {
    std::vector<TCaption> captions;
    // The index is appended to each name because two boxes share "Frequency where X is passing
    // zero", and data tags must stay distinct.
    const std::pair<const TNumIO2*, QString> boxes[] = {
        {w.niofLow, "Frequency where Phase is -45deg"},
        {w.niofHi, "Frequency where Phase is 45deg"},
        {w.nioRs0, "Rs where Phase passes 0 deg"},
        {w.niofs, "Frequency where X is passing zero"},
        {w.niofa, "Frequency where X is passing zero"},
        {w.numSampleNo, "Ref #"}};
    // Parallel to boxes; the sample-number box has no unit, so no unit caption is added for it.
    const QString units[] = {"MHz", "MHz", "ohm", "MHz", "MHz", ""};
    for (int i = 0; i < 6; ++i) {
        const auto& [box, caption] = boxes[i];
        const QString name = caption + QStringLiteral(" #") + QString::number(i);
        captions.push_back({name, box, caption, box->CaptionRect(), Qt::AlignRight, false});
        if (!units[i].isEmpty())
            captions.push_back({name + QStringLiteral(" unit"), box, units[i], box->UnitRect(),
                                Qt::AlignLeft, false});
        // The entry text is looked for inside the whole line edit, treated as framed.
        captions.push_back({name + QStringLiteral(" text"), box->Box(), box->Text(),
                            box->Box()->rect(), Qt::AlignCenter, true});
    }
    const std::tuple<const TNumLab*, QString, QString> labels[] = {
        {w.numLabRm, "Rm", "Ohms"}, {w.numLabCm, "Cm", "fF"}, {w.numLabLm, "Lm", "mH"},
        {w.nlFreq, "fs", "Hz"},     {w.numLabQ, "Q", ""},     {w.nlfa, "fa", "Hz"},
        {w.nlC0, "C0", "pF"}};
    for (const auto& [label, caption, unit] : labels) {
        captions.push_back({caption, label, caption, label->CaptionRect(), Qt::AlignRight, false});
        // The value's space is the value rect less one pixel on each side.
        captions.push_back({caption + QStringLiteral(" value"), label, label->DisplayText(),
                            label->ValueRect().adjusted(1, 1, -1, -1), Qt::AlignCenter, true});
        if (!unit.isEmpty())
            captions.push_back({caption + QStringLiteral(" unit"), label, unit, label->UnitRect(),
                                Qt::AlignLeft, false});
    }
    // TextShowMnemonic makes the reference drawing hide '&' as the button does.
    for (const QPushButton* button :
         {w.btnS1, w.btnS2, w.btnClose, w.btnSaveQuarvo, w.btnPull, w.btnTS, w.Button1})
        captions.push_back({button->text(), button, button->text(), ButtonContents(button),
                            Qt::AlignCenter | Qt::TextShowMnemonic, true});
    for (const QGroupBox* group : {w.GroupBox1, w.GroupBox2})
        captions.push_back(
            {group->title(), group, group->title(), GroupBoxLabel(group), Qt::AlignCenter, true});
    return captions;
}

// On screen: text pixels inside the caption's space, all of the text, and nothing past the
// space. The picture is the window's, grabbed at the given factor.
void VerifyDrawnWhole(const QImage& picture, const QWidget& window, const TCaption& caption,
                      qreal factor) {
    // Maps the widget's origin into the window, then the space into the device pixels of the
    // grabbed picture.
    const QPoint origin = caption.Widget->mapTo(&window, QPoint(0, 0));
    const QRect space = ToDevice(caption.Space.translated(origin), factor);
    // Only where no other control lies over or under the widget.
    QRegion own = caption.Widget->rect().translated(origin);
    for (const QWidget* other :
         caption.Widget->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (other != caption.Widget && !other->isWindow())
            own -= QRect(other->mapTo(&window, QPoint(0, 0)), other->size());
    const QRect widget = ToDevice(own.boundingRect(), factor);
    // A framed caption is searched only inside its space. An unframed one is searched two logical
    // pixels wider on each side, within the widget's own region, so text running sideways is found
    // and then fails the containment check.
    const QRect search =
        caption.Framed ? space
                       : ToDevice(caption.Space.adjusted(-2, 0, 2, 0).translated(origin), factor)
                             .intersected(widget);
    const QRect ink = InkBox(picture, search);
    QVERIFY2(!ink.isEmpty(), "no text pixels in its space");
    // Allows one device pixel of slack on each side.
    QVERIFY2(space.adjusted(-1, -1, 1, 1).contains(ink), "text pixels past its space");
    const QRect full = FullTextInk(caption.Text, caption.Widget->font(), caption.Flags, factor);
    // The drawn ink must be within 2 device pixels of the whole text drawn alone, so a clipped
    // caption comes out too narrow. Height is skipped where WholeHeight is false.
    QVERIFY2(std::abs(ink.width() - full.width()) <= 2 &&
                 (!caption.WholeHeight || std::abs(ink.height() - full.height()) <= 2),
             qPrintable(QStringLiteral("drawn %1 x %2, whole text %3 x %4 device pixels")
                            .arg(ink.width())
                            .arg(ink.height())
                            .arg(full.width())
                            .arg(full.height())));
}

// Keeps a window's picture for looking at, when QUARVO_GRAB_DIR names a folder.
void KeepPicture(const QPixmap& picture, const QString& name) {
    // Writes name.png into that folder; when the variable is unset or empty, nothing is saved.
    const QString folder = qEnvironmentVariable("QUARVO_GRAB_DIR");
    if (!folder.isEmpty())
        picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

// Uses the fixture's StartMainWindow, FinishMainWindow and m_window. The main window is grabbed
// once, and every caption row checks that one picture.
class ScreenDensityTest : public QObject, public test::MainWindowFixture {
    Q_OBJECT

private:
    // The device pixel ratio that windows and grabs are expected to have.
    qreal m_factor = 1;
    QImage m_picture;

private slots:
    void initTestCase() {
        m_factor = ScaleFactor();
        StartMainWindow();
        // With results in the labels, as the user mostly sees them.
        m_window->btnS2Click();
        const QPixmap grabbed = m_window->grab();
        KeepPicture(grabbed, QStringLiteral("main"));
        // The grab must carry the run's factor, since all device-pixel comparisons below assume
        // it.
        QCOMPARE(grabbed.devicePixelRatio(), m_factor);
        m_picture = grabbed.toImage();
    }

    void cleanupTestCase() { FinishMainWindow(); }

    void mainWindowGrowsInProportion() {
        // The logical size stays 476 x 543 whatever the factor; only the grabbed picture grows by
        // it.
        QCOMPARE(m_window->size(), QSize(476, 543));
        QCOMPARE(m_window->devicePixelRatio(), m_factor);
        QCOMPARE(m_picture.size(), QSize(476, 543) * m_factor);
    }

    // A separate TfrmMain is built here only to count and name the rows. The test slot rebuilds
    // the list from m_window and picks by index, so both lists must come out in the same order.
    void captionsFitTheirSpace_data() {
        QTest::addColumn<int>("index");
        const TfrmMain probe;
        const auto captions = MainWindowCaptions(probe);
        for (int i = 0; i < static_cast<int>(captions.size()); ++i)
            QTest::newRow(qPrintable(captions[i].Name)) << i;
    }

    void captionsFitTheirSpace() {
        QFETCH(int, index);
        const TCaption caption = MainWindowCaptions(*m_window)[index];
        // '&' only marks a mnemonic and is not drawn, so it is removed before measuring.
        const QString shown = QString(caption.Text).remove(u'&');
        QVERIFY(!shown.isEmpty());

        // In the window's own font, unshrunk, the text is no wider than its space.
        QCOMPARE(caption.Widget->font(), m_window->font());
        QVERIFY2(QFontMetricsF(caption.Widget->font()).horizontalAdvance(shown) <=
                     caption.Space.width(),
                 qPrintable(QStringLiteral("%1 is wider than %2 pixels")
                                .arg(shown)
                                .arg(caption.Space.width())));

        VerifyDrawnWhole(m_picture, *m_window, caption, m_factor);
    }

    void secondaryWindowsGrowInProportion_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<QSize>("client");
        QTest::newRow("pulling") << 0 << QSize(335, 325);
        QTest::newRow("trim sensitivity") << 1 << QSize(353, 317);
        QTest::newRow("help") << 2 << QSize(735, 444);
    }

    // Each window is shown, grabbed and hidden again. Its logical size is checked, and the grab
    // must be that size times the factor.
    void secondaryWindowsGrowInProportion() {
        QFETCH(int, window);
        QFETCH(QSize, client);
        QWidget* const windows[] = {m_window->frmPulling, m_window->frmTS, m_window->frmHelp};
        QWidget* shown = windows[window];
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        const QPixmap grabbed = shown->grab();
        KeepPicture(grabbed, QString::fromLatin1(QTest::currentDataTag()));
        shown->hide();
        QCOMPARE(shown->size(), client);
        QCOMPARE(grabbed.devicePixelRatio(), m_factor);
        QCOMPARE(grabbed.size(), client * m_factor);

        // Only curve windows, pulling and trim sensitivity, have a chart; for help the cast gives
        // null and the scale captions are skipped.
        if (auto* curves = qobject_cast<TCurveWindow*>(shown)) {
            const TRChart* chart = curves->Chart();
            const TCaption scales[] = {{"X caption", chart, chart->XScale().Caption,
                                        chart->XCaptionRect(), Qt::AlignLeft, false},
                                       {"Y caption", chart, chart->YScale().Caption,
                                        chart->YCaptionRect(), Qt::AlignLeft, false, false}};
            for (const TCaption& caption : scales) {
                VerifyDrawnWhole(grabbed.toImage(), *shown, caption, m_factor);
                // A failed QVERIFY2 returns only from VerifyDrawnWhole, so the loop stops here
                // after the first failing caption.
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }

    // The readout of the widest values fits its status-bar panel.
    void readoutsFitTheirPanels_data() {
        QTest::addColumn<int>("window");
        QTest::newRow("pulling") << 0;
        QTest::newRow("trim sensitivity") << 1;
    }

    void readoutsFitTheirPanels() {
        QFETCH(int, window);
        TCurveWindow* const windows[] = {m_window->frmPulling, m_window->frmTS};
        TCurveWindow* curves = windows[window];
        curves->show();
        QVERIFY(QTest::qWaitForWindowExposed(curves));
        TRChart* chart = curves->Chart();
        const QPointF centre = QRectF(chart->PlotArea()).center();
        // A synthetic move at the plotting-area centre is sent straight to the chart, which fills
        // the status readout without moving the real cursor.
        QMouseEvent move(QEvent::MouseMove, centre, chart->mapToGlobal(centre), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(chart, &move);
        QVERIFY(!curves->StatusPanelText(0).isEmpty());
        const auto panels = curves->StatusBar1->findChildren<QLabel*>();
        // Exactly two panels are expected; each panel's text, measured in its own font, must fit
        // its contents rectangle.
        QCOMPARE(panels.size(), 2);
        for (const QLabel* panel : panels) {
            const qreal needed = QFontMetricsF(panel->font()).horizontalAdvance(panel->text());
            QVERIFY2(needed <= panel->contentsRect().width(),
                     qPrintable(QStringLiteral("\"%1\" needs %2 of %3 pixels")
                                    .arg(panel->text())
                                    .arg(needed)
                                    .arg(panel->contentsRect().width())));
        }
        curves->hide();
    }
};

// The QApplication must exist before SetUpApplication and before the fixture builds any window.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    SetUpApplication();
    ScreenDensityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "screen_density_test.moc"

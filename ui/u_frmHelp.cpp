#include "ui/u_frmHelp.h"

#include "ui/frame_placement.h"
#include "ui/startup.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>

namespace quarvo {

namespace {

constexpr int kClientWidth = 735;
constexpr int kClientHeight = 444;
constexpr int kImageMargin = 3;
constexpr QSize kPictureSize(709, 1066);

// The picture's instructions as text, for those who cannot see the picture.
const char* const kInstructionsInWords =
    "Measure the crystal with the network analyser in reflection mode, showing the phase, X and "
    "R curves, with a span like the first screenshot. Read: the frequency where the phase is as "
    "close as possible to -45 deg (measuring point 1); the frequency where the phase is as close "
    "as possible to +45 deg (measuring point 3); the frequency where X passes from - to + "
    "(measuring point 2); Rs where the phase passes 0 deg (measuring point 2). Then sweep again "
    "with the upper frequency raised until X changes from positive to negative, as in the "
    "second screenshot: at measuring point 4, where X crosses 0 from + to -, read the frequency; "
    "this is the parallel resonance frequency.";

} // namespace

TfrmHelp::TfrmHelp(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setWindowTitle("Howto?");
    setFixedSize(kClientWidth, kClientHeight);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    setFont(WindowFont());

    sbTekst = new QScrollArea(this);
    sbTekst->setObjectName("sbTekst");
    sbTekst->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    sbTekst->setGeometry(0, 0, kClientWidth, kClientHeight);
    sbTekst->setBackgroundRole(QPalette::Window);

    // The scroll range is the picture plus its margin at the top and left, as the box lays it.
    auto* page = new QWidget;
    page->setBackgroundRole(QPalette::Window);
    Image1 = new QLabel(page);
    Image1->setObjectName("Image1");
    Image1->setAccessibleName("Measuring instructions");
    Image1->setAccessibleDescription(kInstructionsInWords);
    Image1->setGeometry(QRect(QPoint(kImageMargin, kImageMargin), kPictureSize));
    page->resize(kImageMargin + kPictureSize.width(), kImageMargin + kPictureSize.height());
    sbTekst->setWidget(page);
}

// Decoding the picture costs more than the whole main window, so it waits for the first showing.
void TfrmHelp::showEvent(QShowEvent* event) {
    if (Image1->pixmap().isNull())
        Image1->setPixmap(QPixmap(":/help/howto.png"));
    QWidget::showEvent(event);
}

void TfrmHelp::ShowHelp() {
    if (!m_placed) {
        // Centred over the owner by the outer sizes. Until the window system frames this window,
        // the owner's frame is the best guess of its own.
        PlaceByFrame(*this, ReportedFrameMargins(*parentWidget()), [this](QSize own) {
            const QWidget* owner = parentWidget();
            const QRect over = owner->frameGeometry();
            QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
            const QRect desktop = screen->availableVirtualGeometry();
            return QPoint(std::max(over.left() + (over.width() - own.width()) / 2, desktop.left()),
                          std::max(over.top() + (over.height() - own.height()) / 2, desktop.top()));
        });
        m_placed = true;
    }
    show();
    raise();
    activateWindow();
}

} // namespace quarvo

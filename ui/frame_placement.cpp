/*
 * Places a top-level window so that a place function decides where its outer frame goes.
 * PlaceByFrame moves the window once with estimated margins and leaves a TFramePlacer owned by the
 * window. From the Show it watches the platform window and places the window again whenever the
 * reported margins change, until Hide removes its filters.
 */
#include "ui/frame_placement.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace quarvo {

namespace {

// Watches the window's platform window, which learns the frame before the widget does.
class TFramePlacer : public QObject {
public:
    TFramePlacer(QWidget& window, QMargins placedWith, TFramePlace place)
        : QObject(&window), m_window(window), m_placedWith(placedWith), m_place(std::move(place)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QWindow* platformWindow = m_window.windowHandle();
        if (watched == &m_window) {
            // The margins are reported through the platform window, which exists by Show; Hide
            // stops all watching, so later moves are left alone.
            if (event->type() == QEvent::Show && platformWindow != nullptr)
                platformWindow->installEventFilter(this);
            else if (event->type() == QEvent::Hide)
                Stop();
            return false;
        }
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Move:
        case QEvent::Resize:
            if (const QMargins reported = platformWindow->frameMargins();
                reported != m_placedWith) {
                m_placedWith = reported;
                m_window.move(m_place(m_window.size().grownBy(reported)));
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Stop() {
        m_window.removeEventFilter(this);
        if (QWindow* platformWindow = m_window.windowHandle())
            platformWindow->removeEventFilter(this);
    }

    QWidget& m_window;
    QMargins m_placedWith;
    TFramePlace m_place;
};

} // namespace

QMargins ReportedFrameMargins(const QWidget& window) {
    const QWindow* platformWindow = window.windowHandle();
    return platformWindow != nullptr ? platformWindow->frameMargins() : QMargins();
}

void PlaceByFrame(QWidget& window, QMargins estimate, TFramePlace place) {
    window.move(place(window.size().grownBy(estimate)));
    // Owned by the window as its QObject child, so the placer is deleted along with it.
    new TFramePlacer(window, estimate, std::move(place));
}

} // namespace quarvo

/*
 * Brings sweep file paths in by two ways: ChooseSweepFiles runs a modal open dialog and keeps the
 * folder in the caller's string, and AcceptFileDrops installs one event filter that turns drags of
 * local files into a call of the given function. DroppedFiles decides for the filter what a drag
 * carries. Both give a plain list of local paths; checking how many there are is left to the
 * caller.
 */
#include "ui/sweep_files.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace quarvo {

namespace {

// Accepts and consumes a drag only when every URL it carries is a local file; any other drag goes
// on to the watched widget untouched.
class TFileDropFilter : public QObject {
public:
    TFileDropFilter(QObject* parent, std::function<void(const QStringList&)> load)
        : QObject(parent), m_load(std::move(load)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (DroppedFiles(drag->mimeData()).isEmpty())
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList files = DroppedFiles(drop->mimeData());
            if (files.isEmpty())
                return false;
            drop->acceptProposedAction();
            // The drop is accepted before loading, so the drag source sees it succeed even when
            // loading then reports an error.
            m_load(files);
            return true;
        }
        default:
            return false;
        }
    }

private:
    std::function<void(const QStringList&)> m_load;
};

} // namespace

QStringList ChooseSweepFiles(QWidget* parent, QString& folder) {
    QFileDialog dialog(parent, QStringLiteral("Load sweep file"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters({QStringLiteral("Touchstone files (*.s1p *.s2p *.S1P *.S2P)"),
                           QStringLiteral("All files (*)")});
    // A remembered folder that no longer exists is ignored and the dialog opens where it would by
    // default.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    // The first chosen file's folder is kept for the next chooser; a cancel returns before this
    // and leaves the folder as it was.
    if (!files.isEmpty())
        folder = QFileInfo(files.first()).absolutePath();
    return files;
}

QStringList DroppedFiles(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls())
        return {};
    QStringList files;
    for (const QUrl& url : mime->urls()) {
        // A single non-local URL refuses the whole drag, not just that item.
        if (!url.isLocalFile())
            return {};
        files.append(url.toLocalFile());
    }
    return files;
}

void AcceptFileDrops(QWidget* window, std::function<void(const QStringList&)> load) {
    // The filter is the window's child, so it is deleted with the window; one filter serves the
    // window and its children.
    auto* filter = new TFileDropFilter(window, std::move(load));
    window->setAcceptDrops(true);
    window->installEventFilter(filter);
    // Only children that exist and take drops at this call get the filter; a child made later
    // keeps its own drop handling.
    for (QWidget* child : window->findChildren<QWidget*>())
        if (child->acceptDrops())
            child->installEventFilter(filter);
}

} // namespace quarvo

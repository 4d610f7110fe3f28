// How sweep files reach the main window: the chooser behind Ctrl+O and files dropped on it.
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QMimeData;
class QWidget;

namespace quarvo {

// The chooser for one or two sweep files, starting in `folder` and leaving the chosen files'
// folder there; empty when cancelled.
QStringList ChooseSweepFiles(QWidget* parent, QString& folder);

// The local files a drag carries; empty when it carries anything else.
QStringList DroppedFiles(const QMimeData* mime);

// Takes file drops on a window and on every child that would take them itself (text boxes take
// a dropped file's name as text) and hands the files over.
void AcceptFileDrops(QWidget* window, std::function<void(const QStringList&)> load);

} // namespace quarvo

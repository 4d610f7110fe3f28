// The application's standard error box: its title as caption, a stop icon, one OK button.
#pragma once

#include <QString>

class QWidget;

namespace quarvo {

// The message as the box shows it: a full stop is added when its last character sorts after ".".
QString ErrorBoxText(const QString& message);

// Modal; returns when the user has pressed OK.
void ShowErrorBox(QWidget* parent, const QString& message);

} // namespace quarvo

// Enter and Return press the focused push button, as Space does.
#pragma once

class QCoreApplication;

namespace quarvo {

// For every push button of every window of the application. Only the button that has the focus
// is pressed; no button becomes a default button. Buttons of dialogs that press themselves on
// Enter (auto-default ones) are left to Qt.
void LetEnterPressFocusedButtons(QCoreApplication& application);

} // namespace quarvo

/*
 * Shows modal error boxes, adding a closing full stop when the message lacks one.
 */
#include "ui/errorbox.h"

#include <QApplication>
#include <QMessageBox>

namespace quarvo {

QString ErrorBoxText(const QString& message) {
    // "Disk full" gains a full stop; "Done." and "(x)" stay, as ")" sorts before "."; an empty
    // message stays empty.
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                    ErrorBoxText(message), QMessageBox::Ok, parent);
    box.exec();
}

} // namespace quarvo

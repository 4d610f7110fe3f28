/*
 * Installs one application-wide event filter that turns a Return or Enter press on a focused,
 * enabled push button into a single click, and swallows that key.
 */
#include "ui/widgets/enter_key.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace quarvo {

namespace {

class TEnterPressesFocusedButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button == nullptr || button->autoDefault() || !button->hasFocus() ||
            !button->isEnabled())
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // Enter comes from the keypad; a held key presses once, as Space does.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Auto-repeated presses are still consumed but click nothing, so holding the key down
        // gives one click.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

} // namespace

void LetEnterPressFocusedButtons(QCoreApplication& application) {
    // The object name marks the filter, so a second call finds it among the application's direct
    // children and returns.
    const QString name = QStringLiteral("quarvoEnterPressesFocusedButton");
    // Installed twice, the filter would press a button twice.
    if (application.findChild<QObject*>(name, Qt::FindDirectChildrenOnly) != nullptr)
        return;
    // The application is the filter's parent, so the filter lives as long as the application does.
    auto* filter = new TEnterPressesFocusedButton(&application);
    filter->setObjectName(name);
    application.installEventFilter(filter);
}

} // namespace quarvo

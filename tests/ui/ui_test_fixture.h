// Answers the modal boxes a window test expects, in order, and fails the test on any other.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

namespace quarvo::test {

class ModalAnswerer : public QObject {
public:
    using Answer = std::function<void(QWidget*)>;

    ModalAnswerer() {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::Look);
        m_timer.start();
    }

    // The next modal box that opens is given to this answer, which must close it.
    void Expect(Answer answer) { m_answers.push_back(std::move(answer)); }

    bool AllAnswered() const { return m_answers.empty(); }
    // Boxes that opened with no answer waiting; they were closed.
    const QStringList& Unexpected() const { return m_unexpected; }

    // A message box: records its text, title and icon, then presses OK.
    struct Seen {
        QString Text;
        QString Title;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
        int Buttons = 0;
    };
    static Answer PressOk(Seen* seen) {
        return [seen](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr) {
                seen->Text = QStringLiteral("<not a message box: %1>")
                                 .arg(QString::fromLatin1(widget->metaObject()->className()));
                widget->close();
                return;
            }
            seen->Text = box->text();
            seen->Title = box->windowTitle();
            seen->Icon = box->icon();
            seen->Buttons = static_cast<int>(box->buttons().size());
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->close();
        };
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            watched->setProperty("quarvoAnswered", false);
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    void Look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal->property("quarvoAnswered").toBool())
            return;
        // A window shown modally again (the curve windows are kept) is a new box to answer.
        modal->setProperty("quarvoAnswered", true);
        modal->installEventFilter(this);
        if (m_answers.empty()) {
            m_unexpected.append(QString::fromLatin1(modal->metaObject()->className()) + u' ' +
                                modal->windowTitle());
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
            return;
        }
        Answer answer = std::move(m_answers.front());
        m_answers.pop_front();
        answer(modal);
    }

    QTimer m_timer;
    std::deque<Answer> m_answers;
    QStringList m_unexpected;
};

} // namespace quarvo::test

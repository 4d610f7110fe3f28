// The window tests' fixture: the main window shown offscreen, and the answerer of the modal boxes
// a test expects, which fails the test on any other.
#pragma once

#include "ui/u_frmMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <deque>
#include <functional>
#include <memory>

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

// A base of a Qt Test class: StartMainWindow() in init() (or initTestCase()), FinishMainWindow()
// in cleanup(). Any modal box the test did not Expect fails it, and so does an expected one that
// never opened.
class MainWindowFixture {
protected:
    // `beforeShow` runs on the built window before it is first shown.
    void StartMainWindow(TfrmMain::TSecondaryWindows secondary = TfrmMain::TSecondaryWindows::Now,
                         const std::function<void(TfrmMain&)>& beforeShow = {}) {
        m_answerer = std::make_unique<ModalAnswerer>();
        m_window = std::make_unique<TfrmMain>(secondary);
        if (beforeShow)
            beforeShow(*m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void FinishMainWindow() {
        const QStringList unexpected = m_answerer->Unexpected();
        const bool answered = m_answerer->AllAnswered();
        m_window.reset();
        m_answerer.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral(", "))));
        QVERIFY2(answered, "an expected modal box did not open");
    }

    std::unique_ptr<TfrmMain> m_window;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

} // namespace quarvo::test

// The windows as assistive technology sees them: every control found by name in the tree of
// accessible interfaces, with its role and what it reads out.
#include "ui/startup.h"
#include "ui/u_frmHelp.h"
#include "ui/u_frmMain.h"
#include "ui/u_frmPulling.h"
#include "ui/u_frmTS.h"
#include "ui/widgets/numio2.h"
#include "ui/widgets/numlab.h"
#include "ui_test_fixture.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>
#include <vector>

using namespace quarvo;

namespace {

// Every interface under root, depth first, as a screen reader walks it.
void Walk(QAccessibleInterface* root, std::vector<QAccessibleInterface*>& found) {
    // The root is recorded before its children, giving a depth-first pre-order walk. A child index
    // that yields no interface is skipped.
    found.push_back(root);
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* child = root->child(i))
            Walk(child, found);
}

// Names are compared exactly as QString equality does, case included. Every match is returned, so
// Find can tell a duplicate name from a single one.
std::vector<QAccessibleInterface*> WithName(QWidget* window, const QString& name) {
    std::vector<QAccessibleInterface*> all;
    Walk(QAccessible::queryAccessibleInterface(window), all);
    std::vector<QAccessibleInterface*> named;
    for (QAccessibleInterface* iface : all)
        if (iface->text(QAccessible::Name) == name)
            named.push_back(iface);
    return named;
}

} // namespace

// Qt Test calls init before each test slot and cleanup after it, so every test starts from a
// freshly started main window with its start-up entries.
class AccessibilityTest : public QObject, public test::MainWindowFixture {
    Q_OBJECT

private:
    // The one interface of that name; fails the test when there is none or more than one.
    QAccessibleInterface* Find(const QString& name, QWidget* window = nullptr) {
        // With no window given, the search runs over the main window's tree.
        const auto named = WithName(window != nullptr ? window : m_window.get(), name);
        // A name found twice fails like a missing one, since the caller could not tell which
        // control was meant. Callers check for nullptr, so the warning explains the failure.
        if (named.size() != 1) {
            qWarning("%zu interfaces named \"%s\"", named.size(), qPrintable(name));
            return nullptr;
        }
        return named.front();
    }

private slots:
    void init() { StartMainWindow(); }
    void cleanup() { FinishMainWindow(); }

    void inputBoxesAreEditableTextNamedByCaption_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("startText");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Each row's name is the window field that the caption belongs to. Frequency and Rs boxes
        // keep "-7,5" as typed, while the Ref # box keeps only "42" of "4,2".
        QTest::newRow("niofLow") << "Frequency where Phase is -45deg"
                                 << "MHz"
                                 << "12.996250"
                                 << "-7,5"
                                 << "-7,5";
        QTest::newRow("niofHi") << "Frequency where Phase is 45deg"
                                << "MHz"
                                << "12.996948"
                                << "-7,5"
                                << "-7,5";
        QTest::newRow("nioRs0") << "Rs where Phase passes 0 deg"
                                << "ohm"
                                << "31.164220"
                                << "-7,5"
                                << "-7,5";
        QTest::newRow("niofs") << "Frequency where X is passing zero (Measuring point 1, 2 and 3)"
                               << "MHz"
                               << "12.996597"
                               << "-7,5"
                               << "-7,5";
        QTest::newRow("niofa") << "Frequency where X is passing zero (Measuring point 4)"
                               << "MHz"
                               << "13.010974"
                               << "-7,5"
                               << "-7,5";
        QTest::newRow("numSampleNo") << "Ref #"
                                     << ""
                                     << "1"
                                     << "4,2"
                                     << "42";
    }

    void inputBoxesAreEditableTextNamedByCaption() {
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(QString, startText);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QAccessibleInterface* iface = Find(name);
        QVERIFY(iface != nullptr);
        // The box must read as editable, writable text. Its value is the start-up entry, and its
        // description is the unit, which is empty for Ref #.
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QVERIFY(iface->editableTextInterface() != nullptr);
        QVERIFY(!iface->state().readOnly);
        QCOMPARE(iface->text(QAccessible::Value), startText);
        QCOMPARE(iface->text(QAccessible::Description), unit);

        auto* edit = qobject_cast<QLineEdit*>(iface->object());
        QVERIFY(edit != nullptr);
        // The focusable line edit sits inside a TNumIO2, and Box() must return that same edit,
        // tying the accessible interface to the number widget.
        auto* numio = qobject_cast<TNumIO2*>(edit->parentWidget());
        QVERIFY(numio != nullptr);
        QCOMPARE(numio->Box(), edit);

        // What the box keeps of the typing is what is read out.
        numio->SetNioText(QString());
        edit->setFocus();
        QTest::keyClicks(edit, typed);
        QCOMPARE(iface->text(QAccessible::Value), shown);
    }

    // The test table names the boxes of the window so a wrong box under a right name fails.
    void namesBelongToTheirBoxes() {
        // Object identity is checked, so a caption that points to the wrong box fails even though
        // the name is found.
        const std::pair<TNumIO2*, QString> boxes[] = {
            {m_window->niofLow, "Frequency where Phase is -45deg"},
            {m_window->niofHi, "Frequency where Phase is 45deg"},
            {m_window->nioRs0, "Rs where Phase passes 0 deg"},
            {m_window->niofs, "Frequency where X is passing zero (Measuring point 1, 2 and 3)"},
            {m_window->niofa, "Frequency where X is passing zero (Measuring point 4)"},
            {m_window->numSampleNo, "Ref #"}};
        for (const auto& [box, name] : boxes) {
            QAccessibleInterface* iface = Find(name);
            QVERIFY2(iface != nullptr, qPrintable(name));
            QCOMPARE(iface->object(), box->Box());
        }
        // Each button must also offer an action interface, which is how the result tests press
        // Calculate.
        const std::pair<QPushButton*, QString> buttons[] = {
            {m_window->btnS1, "Clear entries"},   {m_window->btnS2, "Calculate"},
            {m_window->btnClose, "Exit"},         {m_window->btnSaveQuarvo, "Save stored"},
            {m_window->btnPull, "Pulling range"}, {m_window->btnTS, "Trim sens"},
            {m_window->Button1, "Howto?"}};
        for (const auto& [button, name] : buttons) {
            QAccessibleInterface* iface = Find(name);
            QVERIFY2(iface != nullptr, qPrintable(name));
            QCOMPARE(iface->object(), button);
            QCOMPARE(iface->role(), QAccessible::Button);
            QVERIFY(iface->actionInterface() != nullptr);
        }
        QAccessibleInterface* memo = Find(QStringLiteral("Stored samples"));
        QVERIFY(memo != nullptr);
        QCOMPARE(memo->object(), m_window->memQuarvo);
        QCOMPARE(memo->role(), QAccessible::EditableText);
        QVERIFY(!memo->state().readOnly);
        // The interface reads the log the memo shows, header line first.
        const QString memoText =
            memo->textInterface()->text(0, memo->textInterface()->characterCount());
        QCOMPARE(memoText, m_window->memQuarvo->toPlainText());
        QVERIFY(memoText.startsWith(QStringLiteral("Sample #;fs;Rm;Cm;Lm;Q;fa;C0")));
    }

    void resultLabelsReadTheirValue_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("atStart");
        QTest::addColumn<QString>("afterCalculate");
        // The results of the start-up entries.
        QTest::newRow("Rm") << "Rm"
                            << "0.000000 Ohms"
                            << "31.164220 Ohms";
        QTest::newRow("Cm") << "Cm"
                            << "0.000000 fF"
                            << "5.014189 fF";
        QTest::newRow("Lm") << "Lm"
                            << "0.000000 mH"
                            << "29.907499 mH";
        QTest::newRow("fs") << "fs"
                            << "0.0 Hz"
                            << "12996599.0 Hz";
        QTest::newRow("Q") << "Q"
                           << "0.0"
                           << "78367.0";
        QTest::newRow("fa") << "fa"
                            << "0.000 Hz"
                            << "13010974.000 Hz";
        QTest::newRow("C0") << "C0"
                            << "0.000000 pF"
                            << "2.265440 pF";
        QTest::newRow("diagnostic difference") << "Difference"
                                               << "0.000000 MHz"
                                               << "0.698000 kHz";
    }

    void resultLabelsReadTheirValue() {
        QFETCH(QString, name);
        QFETCH(QString, atStart);
        QFETCH(QString, afterCalculate);
        QAccessibleInterface* iface = Find(name);
        QVERIFY(iface != nullptr);
        // A result label is static text backed by a TNumLab. Its Value and Description both carry
        // the text as shown, unit included.
        QCOMPARE(iface->role(), QAccessible::StaticText);
        QVERIFY(qobject_cast<TNumLab*>(iface->object()) != nullptr);
        QCOMPARE(iface->text(QAccessible::Value), atStart);
        QCOMPARE(iface->text(QAccessible::Description), atStart);

        QAccessibleInterface* calculate = Find(QStringLiteral("Calculate"));
        QVERIFY(calculate != nullptr);
        // Calculate is pressed through its accessible action, the path a screen reader uses.
        // QTRY_COMPARE then polls until the label updates or the timeout passes.
        calculate->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(iface->text(QAccessible::Value), afterCalculate);
        QCOMPARE(iface->text(QAccessible::Description), afterCalculate);
    }

    void overflowIsReadAsShown() {
        QAccessibleInterface* iface = Find(QStringLiteral("C0"));
        QVERIFY(iface != nullptr);
        // A value too large for the label's field shows as asterisks before the unit, and the
        // reading must match that display rather than the number.
        m_window->nlC0->SetLabValue(1e12);
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("********* pF"));
    }

    // Captions the window shows more than once are told apart by their group.
    void repeatedCaptionsAreDistinct_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("diagnostic fs") << "fs (Debugging info)";
        QTest::newRow("diagnostic fa") << "fa (Debugging info)";
        QTest::newRow("phase low") << "Phase (Lower)";
        QTest::newRow("phase high") << "Phase (Upper)";
        QTest::newRow("phase difference") << "Phase (Difference)";
        QTest::newRow("diagnostic memo") << "Debugging info lines";
    }

    // Find fails on zero matches or on several, so passing proves each group-qualified name is
    // unique.
    void repeatedCaptionsAreDistinct() {
        QFETCH(QString, name);
        QVERIFY(Find(name) != nullptr);
    }

    void chartsAndPicturesAreDescribed_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("description");
        QTest::newRow("pulling chart")
            << "pulling"
            << "Delta frequency shift, PPM vs Load capacitance, pF" << int(QAccessible::Chart)
            << "Delta frequency shift, PPM from 100 to 700 against Load capacitance, pF from "
               "0.0 to 40.0";
        QTest::newRow("trim chart")
            << "trim"
            << "Trim sensivity, PPM/pF vs Load capacitance, pF" << int(QAccessible::Chart)
            << "Trim sensivity, PPM/pF from -0 to -80 against Load "
               "capacitance, pF from 0.0 to 40.0";
        QTest::newRow("circuit") << "main"
                                 << "Equivalent circuit" << int(QAccessible::Client)
                                 << "Lm, Cm and Rm in series, shunted by C0, between two terminals";
        QTest::newRow("help picture")
            << "help"
            << "Measuring instructions" << int(QAccessible::Graphic) << "";
    }

    void chartsAndPicturesAreDescribed() {
        QFETCH(QString, window);
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(QString, description);
        // windows and windowNames are parallel lists, and indexOf maps the row's window name to
        // its widget.
        QWidget* const windows[] = {m_window.get(), m_window->frmPulling, m_window->frmTS,
                                    m_window->frmHelp};
        const QStringList windowNames{"main", "pulling", "trim", "help"};
        if (window == "help")
            m_window->frmHelp->ShowHelp(); // the picture is loaded at the first showing
        QAccessibleInterface* iface = Find(name, windows[windowNames.indexOf(window)]);
        QVERIFY(iface != nullptr);
        QCOMPARE(int(iface->role()), role);
        // An empty description marks the help picture. Its text is checked for each of the four
        // measuring points instead of being compared whole.
        if (description.isEmpty()) {
            // The instructions in words: every measuring point is named.
            const QString text = iface->text(QAccessible::Description);
            for (const char* point : {"measuring point 1", "measuring point 2", "measuring point 3",
                                      "measuring point 4"})
                QVERIFY2(text.contains(QLatin1String(point)), point);
        } else {
            QCOMPARE(iface->text(QAccessible::Description), description);
        }
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The QApplication must exist before SetUpApplication and before any widget. qExec then runs
    // the private slots, pairing each with its _data table.
    SetUpApplication();
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "accessibility_test.moc"

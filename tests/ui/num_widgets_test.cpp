// The numeric label and input box on their own.
#include "ui/startup.h"
#include "ui/widgets/numio2.h"
#include "ui/widgets/numlab.h"

#include <QtTest>

using namespace quarvo;

// Qt test object whose private slots QTest runs in order; each slot ending in _data supplies the
// rows for the slot of the same name without that suffix.
class TestNumWidgets : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a value and a precision with the text the label should then show. The row
    // -0.0625 at 3 decimals expects -0.063, so a halfway digit rounds away from zero. The row
    // -0.0004 expects 0.000 with no minus sign, because a value that rounds to zero is shown
    // unsigned.
    void labelText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero 6") << 0.0 << 6 << "0.000000";
        QTest::newRow("zero 1") << 0.0 << 1 << "0.0";
        QTest::newRow("zero 3") << 0.0 << 3 << "0.000";
        QTest::newRow("Rm") << 31.16422 << 6 << "31.164220";
        QTest::newRow("Q") << 78367.035086688 << 1 << "78367.0";
        QTest::newRow("fa") << 13010974.0 << 3 << "13010974.000";
        QTest::newRow("C0") << 2.2654396315333 << 6 << "2.265440";
        QTest::newRow("half away from zero") << -0.0625 << 3 << "-0.063";
        QTest::newRow("negative rounding to zero") << -0.0004 << 3 << "0.000";
        QTest::newRow("negative C0 of empty fa") << -0.0050141894023996 << 6 << "-0.005014";
        // When the formatted number does not fit the box, the expected text is the row of
        // asterisks instead of any digits. For example, 1e12 at 6 decimals would need thirteen
        // digits before the point.
        QTest::newRow("C0 1e12 overflows") << 1e12 << 6 << "*********";
        QTest::newRow("C0 -1e15 overflows") << -1e15 << 6 << "*********";
    }

    void labelText() {
        QFETCH(double, value);
        QFETCH(int, precision);
        QFETCH(QString, text);
        // Only the caption, unit and precision are given; the other construction fields keep their
        // defaults.
        TNumLab label(nullptr, {.Caption = QStringLiteral("C0"),
                                .Unit = QStringLiteral("pF"),
                                .Precision = precision});
        // The label is sized before a value is set because overflow is measured against the box
        // width. The overflow rows expect asterisks at this 162-pixel width.
        label.resize(162, 24);
        // Before any value is set, the label shows zero at the chosen precision: precision 3 gives
        // "0." followed by three zeros, "0.000".
        QCOMPARE(label.DisplayText(), QStringLiteral("0.") + QString(precision, u'0'));
        label.SetLabValue(value);
        QCOMPARE(label.DisplayText(), text);
    }

    // The overflow is judged in the label's own font against the box less 6 pixels.
    void overflowFollowsTheBoxWidth() {
        // This label has a 50-pixel box with no caption or unit. At one decimal, -45.0 fits in it,
        // but a twelve-digit number does not and shows the overflow text.
        TNumLab narrow(nullptr, {.Caption = QString(),
                                 .Unit = QString(),
                                 .CaptionWidth = 0,
                                 .LabelWidth = 50,
                                 .Precision = 1});
        narrow.SetLabValue(-45);
        QCOMPARE(narrow.DisplayText(), QStringLiteral("-45.0"));
        narrow.SetLabValue(123456789012.0);
        QCOMPARE(narrow.DisplayText(), TNumLab::OverflowText);
    }

    // The unit passed at construction comes back from RightText, and SetRightText replaces it.
    void rightText() {
        TNumLab label(nullptr, {.Caption = QStringLiteral("Difference"),
                                .Unit = QStringLiteral("MHz"),
                                .CaptionWidth = 63,
                                .CaptionAlignment = Qt::AlignLeft,
                                .LabelWidth = 75,
                                .Precision = 6});
        QCOMPARE(label.RightText(), QStringLiteral("MHz"));
        label.SetRightText(QStringLiteral("kHz"));
        QCOMPARE(label.RightText(), QStringLiteral("kHz"));
    }

    // The range of this float box is 0 to 1000.
    void setNioTextEmpties() {
        TNumIO2 box(nullptr, {.InputFormat = TNumIO2::itFloat,
                              .Caption = QStringLiteral("Rs"),
                              .Unit = QStringLiteral("ohm"),
                              .CaptionWidth = 175,
                              .BoxWidth = 80,
                              .RangeLow = 0,
                              .RangeHigh = 1000});
        box.resize(285, 28);
        box.SetNioText(QStringLiteral("-31.5"));
        // -31.5 lies below RangeLow 0, so the box reports out of range.
        QVERIFY(box.IsOutOfRange());
        // Text is selected first so the later check can show that SetNioText drops the selection.
        box.Box()->selectAll();
        // Empty text clears the text, selection and cursor, and reads as 0. Because 0 lies inside
        // 0..1000, the out-of-range state clears as well.
        box.SetNioText(QString());
        QCOMPARE(box.Text(), QString());
        QCOMPARE(box.Box()->cursorPosition(), 0);
        QVERIFY(!box.Box()->hasSelectedText());
        QCOMPARE(box.GetNioValue(), 0.0);
        QVERIFY(!box.IsOutOfRange());
        // Neither the box nor the widget can be reached by Tab.
        QVERIFY(!(box.Box()->focusPolicy() & Qt::TabFocus));
        QVERIFY(!(box.focusPolicy() & Qt::TabFocus));
    }

    // A lone sign reads as 0. A text beyond int range reads as 2147483647, the largest int, so the
    // value is clamped rather than wrapped.
    void wholeNumberValue_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "12" << 12.0;
        QTest::newRow("signed") << "-7" << -7.0;
        QTest::newRow("lone sign") << "+" << 0.0;
        QTest::newRow("beyond int") << "99999999999" << 2147483647.0;
    }

    void wholeNumberValue() {
        QFETCH(QString, text);
        QFETCH(double, value);
        // GetNioValue is not held to RangeHigh: the row "beyond int" expects 2147483647 although
        // it exceeds 999.
        TNumIO2 box(nullptr, {.InputFormat = TNumIO2::itInt,
                              .Caption = QStringLiteral("Ref #"),
                              .Unit = QString(),
                              .CaptionWidth = 35,
                              .BoxWidth = 30,
                              .RangeHigh = 999});
        box.SetNioText(text);
        QCOMPARE(box.GetNioValue(), value);
    }
};

// The QApplication is built before SetUpApplication and before any widget, because Qt widgets need
// an application object. QTest receives the command line so that slot names and options given
// there select what runs.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    SetUpApplication();
    TestNumWidgets test;
    return QTest::qExec(&test, argc, argv);
}

#include "num_widgets_test.moc"

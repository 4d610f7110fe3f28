// The main window with a long measuring series in its log: one Calculate (row appended and shown
// in the memo) and one character typed into the memo, each with the memo repainted, at 10,
// 10,000 and 100,000 rows, so the figures show how the cost grows.
#include <benchmark/benchmark.h>

#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include "log/samplelog.h"
#include "ui/u_frmMain.h"

namespace {

using namespace quarvo;

// A window whose log already holds `rows` rows, as a long session leaves it.
void FillLog(TfrmMain& window, int rows) {
    const std::string row = FormatSampleRow(
        "1",
        TMotionalParameters{12996599, 31.16422, 5.014189, 29.907499, 78367.03, 13010974, 2.265440},
        ".");
    QString text = QString::fromLatin1(TSampleLog::Header) + u'\n';
    const QString line = QString::fromStdString(row) + u'\n';
    text.reserve(text.size() + rows * line.size());
    for (int i = 0; i < rows; ++i)
        text += line;
    window.memQuarvo->setPlainText(text);
    window.SampleLog(); // takes the memo over into the log once, before measuring
}

void BM_CalculateWithLongLog(benchmark::State& state) {
    TfrmMain window;
    window.show();
    FillLog(window, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        window.btnS2Click();
        window.memQuarvo->viewport()->repaint();
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_CalculateWithLongLog)
    ->Arg(10)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

void BM_TypeIntoLongLog(benchmark::State& state) {
    TfrmMain window;
    window.show();
    FillLog(window, static_cast<int>(state.range(0)));
    window.memQuarvo->setFocus();
    window.memQuarvo->moveCursor(QTextCursor::End);
    for (auto _ : state) {
        QTest::keyClick(window.memQuarvo, Qt::Key_X);
        window.memQuarvo->viewport()->repaint();
    }
}
BENCHMARK(BM_TypeIntoLongLog)->Arg(10)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

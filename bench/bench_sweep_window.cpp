// The Sweep window with a 20,001-point sweep: one mouse move (readout, mark, chart repainted) and
// one key press (the view panned, the chart drawn anew and repainted), in the whole sweep, zoomed
// to a quarter of it, and in the Smith chart (goal: under 16 ms, one frame at 60 Hz).
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <random>

#include "tests/sweep/synthetic_crystal.h"
#include "ui/u_frmSweep.h"
#include "ui/widgets/rchart.h"

namespace {

using namespace quarvo;
namespace synthetic = quarvo::sweep::synthetic;

enum Setting { kWhole, kZoomed, kSmith };

// The window shown with the sweep, in the view of the setting.
struct Window {
    QTemporaryDir folder;
    QWidget owner;
    TfrmSweep sweep{&owner};

    explicit Window(Setting setting) {
        const std::string path = QDir(folder.path()).filePath("x13.s1p").toStdString();
        std::mt19937_64 rng(3);
        std::normal_distribution<double> noise(0, 1e-4);
        const synthetic::Crystal crystal = synthetic::Crystal::Make(12.9966e6, 31.2, 5.01, 2.27);
        std::ofstream(path) << synthetic::SweepFile(
            crystal, synthetic::Uniform(12.99e6, 13.02e6, 20001), sweep::Fixture::Reflection,
            synthetic::Format::RI, [&] { return sweep::Complex(noise(rng), noise(rng)); });
        sweep.Load({path});
        sweep.resize(1000, 560);
        sweep.show();
        sweep.cbView->setCurrentIndex(setting == kSmith ? 3 : 4);
        if (setting == kZoomed) {
            TrcView view = sweep.rcSweep->CurrentView();
            const double quarter = (view.XMax - view.XMin) / 4;
            view.XMin += 1.5 * quarter;
            view.XMax = view.XMin + quarter;
            sweep.rcSweepViewRequested(view);
        }
        sweep.rcSweep->repaint();
    }
};

void BM_MouseMove(benchmark::State& state) {
    Window window(static_cast<Setting>(state.range(0)));
    TRChart* chart = window.sweep.rcSweep;
    const QRect area = chart->PlotArea();
    int step = 0;
    for (auto _ : state) {
        const QPointF at(area.left() + 10 + (step++ * 37) % (area.width() - 20), area.center().y());
        QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(chart, &move);
        chart->repaint();
    }
    state.counters["items"] = chart->NumItems();
}
BENCHMARK(BM_MouseMove)->Arg(kWhole)->Arg(kZoomed)->Arg(kSmith)->Unit(benchmark::kMillisecond);

// Right and left in turn, so the view stays where it was.
void BM_KeyPan(benchmark::State& state) {
    Window window(static_cast<Setting>(state.range(0)));
    TRChart* chart = window.sweep.rcSweep;
    int step = 0;
    for (auto _ : state) {
        QTest::keyClick(chart, step++ % 2 == 0 ? Qt::Key_Right : Qt::Key_Left);
        chart->repaint();
    }
    state.counters["items"] = chart->NumItems();
}
BENCHMARK(BM_KeyPan)->Arg(kWhole)->Arg(kZoomed)->Arg(kSmith)->Unit(benchmark::kMillisecond);

} // namespace

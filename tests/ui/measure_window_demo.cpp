// The program's main window and Measure window against the simulated analyser, for looking at
// them as a user does: run it on a display (xvfb-run with a window manager) and it measures two
// crystals, fails on a missing device, and saves pictures of the screen along the way into the
// folder given. Not a test: built on request only.
#include "tests/acquire/simulated_device.h"
#include "ui/startup.h"
#include "ui/u_frmMain.h"
#include "ui/u_frmMeasure.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace quarvo;

namespace {

void Snap(const QString& path) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("%s\n", qPrintable(path));
}

// Runs the steps one after another, each after its delay in milliseconds.
struct TStep {
    int Delay;
    std::function<void()> Action;
};

void Run(std::vector<TStep> steps, std::size_t next = 0) {
    if (next == steps.size())
        return;
    const int delay = steps[next].Delay;
    QTimer::singleShot(delay, [steps = std::move(steps), next]() mutable {
        steps[next].Action();
        Run(std::move(steps), next + 1);
    });
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: measure_window_demo OUTPUT-FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    SetUpApplication();
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out + QStringLiteral("/sweeps"));

    acquire::simulated::Habits slow;
    slow.PointMs = 0.5;
    acquire::simulated::Device device(
        {.Crystal = sweep::synthetic::Crystal::Make(10e6, 12.0, 16.887, 4.1)}, slow);

    TfrmMain main;
    main.show();
    TfrmMeasure* measure = nullptr;
    const auto snapWhenIdle = [&app, &measure, out](const QString& name) {
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, [poll, &measure, out, name] {
            if (measure->Busy())
                return;
            poll->deleteLater();
            QTimer::singleShot(700, [out, name] { Snap(out + u'/' + name); });
        });
        poll->start(50);
    };
    Run({{500,
          [&] {
              main.actMeasure->trigger();
              measure = main.frmMeasure;
              measure->cbDevice->setEditText(QString::fromStdString(device.Path()));
              measure->edtFrequency->setText(QStringLiteral("10e6"));
              measure->SetSweepFolder(out + QStringLiteral("/sweeps"));
              measure->chkAddToLog->setChecked(true);
          }},
         {700, [&] { Snap(out + QStringLiteral("/1-ready.png")); }},
         {10, [&] { measure->btnMeasure->click(); }},
         {1500, [&] { Snap(out + QStringLiteral("/2-measuring.png")); }},
         {10, [&] { snapWhenIdle(QStringLiteral("3-measured.png")); }},
         {6000,
          [&] {
              measure->activateWindow();
              measure->btnMeasure->setFocus();
              measure->btnMeasure->click();
          }},
         {10, [&] { snapWhenIdle(QStringLiteral("4-second.png")); }},
         {6000,
          [&] {
              measure->cbDevice->setEditText(QStringLiteral("/dev/ttyACM7"));
              QTimer::singleShot(800, [out] {
                  Snap(out + QStringLiteral("/5-missing-device.png"));
                  if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                      box->button(QMessageBox::Ok)->click();
              });
              measure->btnMeasure->click();
          }},
         {1500, [&] { app.quit(); }}});
    return app.exec();
}

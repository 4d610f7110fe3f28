// The loaded sweep as the analyser shows it, and in the views an engineer wants beside it (|Z|
// on a log scale, |S| in dB, the Smith chart), with zoom and pan; the measuring points marked
// (1) to (4), the fitted circuit's curves over the measured ones, and the fit beside the
// four-point results. The window reads its controls, asks the sweep library and hands the result
// to its chart and table.
#pragma once

#include "sweep/analysis.h"
#include "ui/sweep_chart.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableWidget;

namespace quarvo {

class TNumIO2;
class TRChart;
struct TrcView;

class TfrmSweep : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSweep(QWidget* owner);

    // Reads one or two sweep files of one crystal, in their own default fixture and the window's
    // port delay, and shows them. Throws sweep::ReadError and then keeps what it held.
    const sweep::SweepAnalysis& Load(const std::vector<std::string>& paths);
    bool HasSweep() const { return !m_files.empty(); }
    const sweep::SweepAnalysis& Analysis() const { return m_analysis; }

    // Shows the window without taking the focus from the main window. The first showing places
    // it beside its owner, covering as little of the owner's results and buttons as it can;
    // later ones leave it where and as large as the user left it.
    void ShowSweep();

    QString StatusPanelText(int panel) const;
    // What "Copy table" puts on the clipboard.
    QString TableText() const;
    // The chart with its legend and file names, without the readout's mark: what goes on the
    // clipboard and into a PNG file.
    QImage ChartPicture() const;
    // Writes the chart as PNG, or SVG for a name ending in .svg; the error message, or empty.
    QString SavePicture(const QString& path) const;
    // The view shown, and its chart.
    sweep::ChartView View() const;
    const TSweepChart& Chart() const { return m_chart; }

    // Handlers.
    void rbFixtureClick();
    void FixtureSettingsChange();
    void cbViewChange();
    void rcSweepMouseMoveInChart(QObject* Sender, bool InChart, Qt::KeyboardModifiers Shift,
                                 double rMousePosX, double rMousePosY);
    void rcSweepViewRequested(const TrcView& view);
    void btnResetViewClick();
    void btnSavePictureClick();
    void Copytoclipboard1Click();
    void btnCopyTableClick();

    TRChart* rcSweep;
    QLabel* lblFiles;
    QRadioButton* rbReflection;
    QRadioButton* rbSeries;
    TNumIO2* nioDelay;     // ps, one way on each port
    TNumIO2* nioSeriesOhm; // ohm on each side of the crystal, series-through only
    QComboBox* cbView;
    QLabel* lblPoints;
    QTableWidget* tblFit;
    QLabel* lblFitError;
    QLabel* lblVerdict;
    QLabel* lblFitNote;
    QPushButton* btnCopyTable;
    QPushButton* btnAddFitToLog;
    QPushButton* btnResetView;
    QPushButton* btnSavePicture;
    QStatusBar* StatusBar1;
    QMenu* purcSweep;
    QAction* Copytoclipboard1;
    QAction* SavePicture1;
    QAction* ResetView1;

signals:
    // A change of fixture, delay or resistance found all four measuring points anew.
    void PointsExtracted(const quarvo::TMeasuringPoints& points);
    // "Add fit to log": the owner logs the fitted circuit.
    void AddFitToLogRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* MakePanel();
    // The one place the window's fixture settings reach the sweep library.
    sweep::AnalysisOptions Options(std::optional<sweep::Fixture> fixture) const;
    void Analyse(std::optional<sweep::Fixture> fixture);
    void ShowAnalysis();
    void ShowMessages();
    void ShowFitTable();
    void ShowFixture(sweep::Fixture fixture);
    void FillViews(sweep::ChartView selected);

    std::vector<sweep::SweepFile> m_files;
    sweep::SweepAnalysis m_analysis;
    sweep::Fixture m_fixture = sweep::Fixture::Reflection;
    TSweepChart m_chart;
    QString m_settingsError; // why the last fixture or setting was refused
    QLabel* m_panels[2];
    QString m_pictureFolder;
    bool m_placed = false;
};

} // namespace quarvo

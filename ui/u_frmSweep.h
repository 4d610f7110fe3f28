// The loaded sweep as the analyser shows it: R, X and the phase of the reflection coefficient
// against frequency, the measuring points marked (1) to (4), the fitted circuit's curves over the
// measured ones, and the fit beside the four-point results.
#pragma once

#include "calc/motional.h"
#include "sweep/analysis.h"

#include <QWidget>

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

class TRChart;

class TfrmSweep : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSweep(QWidget* owner);

    // Reads one or two sweep files of one crystal, each in its own default fixture, and shows
    // them. Throws sweep::ReadError and then keeps what it held.
    const sweep::SweepAnalysis& Load(const std::vector<std::string>& paths);
    bool HasSweep() const { return !m_files.empty(); }
    const sweep::SweepAnalysis& Analysis() const { return m_analysis; }

    // Shows the window without taking the focus from the main window. The first showing centres
    // it over its owner; later ones leave it where it was.
    void ShowSweep();

    QString StatusPanelText(int panel) const;
    // What "Copy table" puts on the clipboard.
    QString TableText() const;

    // Handlers.
    void rbFixtureClick();
    void cbViewChange();
    void rcSweepMouseMoveInChart(QObject* Sender, bool InChart, Qt::KeyboardModifiers Shift,
                                 double rMousePosX, double rMousePosY);
    void Copytoclipboard1Click();
    void btnCopyTableClick();

    TRChart* rcSweep;
    QLabel* lblLegend;
    QLabel* lblFiles;
    QRadioButton* rbReflection;
    QRadioButton* rbSeries;
    QComboBox* cbView;
    QLabel* lblPoints;
    QTableWidget* tblFit;
    QLabel* lblFitError;
    QLabel* lblFitNote;
    QPushButton* btnCopyTable;
    QPushButton* btnAddFitToLog;
    QStatusBar* StatusBar1;
    QMenu* purcSweep;
    QAction* Copytoclipboard1;

signals:
    // A change of fixture found all four measuring points anew.
    void PointsExtracted(const quarvo::TMeasuringPoints& points);
    // "Add fit to log": the main window appends the fit's row to its log.
    void AddFitToLogRequested();

private:
    void ShowAnalysis();
    void DrawSweep();
    void MarkMeasuringPoints(double labelTop);
    void ShowFitTable();
    void ShowFixture(sweep::Fixture fixture);
    // The four-point results of the sweep, or why there are none.
    std::optional<TMotionalParameters> FourPointResults(std::string& why) const;

    std::vector<sweep::SweepFile> m_files;
    sweep::SweepAnalysis m_analysis;
    sweep::Fixture m_fixture = sweep::Fixture::Reflection;
    QLabel* m_panels[2];
    bool m_markPlaced = false;
    bool m_placed = false;
};

} // namespace quarvo

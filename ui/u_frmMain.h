// The main window: measuring points in, equivalent circuit out, the sample log, and the commands.
#pragma once

#include "calc/motional.h"
#include "log/samplelog.h"
#include "sweep/sweep.h"

#include <QWidget>
#include <memory>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace quarvo {

class TNumIO2;
class TNumLab;
class TfrmHelp;
class TfrmMeasure;
class TfrmPulling;
class TfrmSweep;
class TfrmTS;

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    // When TfrmTS, TfrmPulling and TfrmHelp are built: at once, or (for the program's start)
    // right after the main window's first paint, which then comes sooner.
    enum class TSecondaryWindows { Now, AfterFirstPaint };

    // Builds the window with all its controls, then, owned by it and hidden, TfrmTS, TfrmPulling
    // and TfrmHelp in that order.
    explicit TfrmMain(TSecondaryWindows secondary = TSecondaryWindows::Now);
    ~TfrmMain() override;

    // Puts other window operations under "Save stored" (tests); nullptr restores the window's own.
    void SetSaveOperations(TSaveStoredOperations* operations);

    const TMotionalParameters& Results() const { return m_results; }
    const TCalcDiagnostics& Diagnostics() const { return m_diagnostics; }
    // The log with the memo's edits taken over.
    const TSampleLog& SampleLog();

    // Command handlers, one per button.
    void btnS2Click();
    void btnS1Click();
    void btnSaveQuarvoClick();
    void btnPullClick();
    void btnTSClick();
    void Button1Click();
    void btnCloseClick();

    // Controls, in tab order.
    TNumIO2* numSampleNo;
    QPlainTextEdit* memQuarvo;
    QPushButton* btnS1;
    QPushButton* btnS2;
    QPushButton* btnClose;
    QPushButton* btnSaveQuarvo;
    QPushButton* btnPull;
    QPushButton* btnTS;
    QPlainTextEdit* Memo1;
    QFrame* Panel1;
    QLabel* Label1;
    TNumLab* nlQuarvo1;
    TNumLab* nlQuarvo2;
    TNumLab* nlQuarvoDiff;
    TNumLab* nlQuarvoPHRL1;
    TNumLab* nlQuarvoPHRL2;
    TNumLab* nlQuarvoPHRLDiff;
    TNumLab* NumLab4;
    TNumLab* NumLab1;
    TNumLab* NumLab2;
    TNumLab* NumLab3;
    TNumLab* numLabQuarvoRs;
    QGroupBox* GroupBox1;
    TNumIO2* niofLow;
    TNumIO2* niofHi;
    TNumIO2* nioRs0;
    TNumIO2* niofs;
    QGroupBox* GroupBox2;
    TNumIO2* niofa;
    QPushButton* Button1;
    TNumLab* numLabRm;
    TNumLab* numLabCm;
    TNumLab* numLabLm;
    TNumLab* nlFreq;
    TNumLab* numLabQ;
    TNumLab* nlfa;
    TNumLab* nlC0;
    QWidget* Image1;

    TfrmTS* frmTS = nullptr;
    TfrmPulling* frmPulling = nullptr;
    TfrmHelp* frmHelp = nullptr;

    // Sweep files: Ctrl+O, files dropped on the window, the command line and the measuring-point
    // groups' menu. One or two files of one crystal fill the five measuring-point boxes; nothing
    // is calculated.
    // True when they were read (the boxes may still be empty when a point is missing).
    bool LoadSweepFiles(const QStringList& paths);
    // A sweep the Measure window measured: the Sweep window first takes the delay and, for
    // series-through, the resistance it was measured with, so that it reads the crystal as the
    // measurement did; then the file is loaded as LoadSweepFiles loads it.
    bool LoadMeasuredSweep(const QString& path, const sweep::SweepOptions& options);
    // The program's start, before the window is first shown: loads them once it is up, so errors
    // show over it.
    void LoadSweepFilesAtStart(const QStringList& paths);
    void actLoadSweepExecute();
    void actShowSweepExecute();
    // Appends the row of the circuit fitted to the sweep the Sweep window shows.
    void actAddFitToLogExecute();
    // The same, errors shown over `errorParent`; true when a row was added.
    bool AddFitToLog(QWidget* errorParent);
    // Ctrl+M: the Measure window, measuring straight from the analyser.
    void actMeasureExecute();
    QAction* actLoadSweep;
    QAction* actShowSweep;
    QAction* actAddFitToLog;
    QAction* actMeasure;
    QMenu* pumMeasuringPoints;
    TfrmSweep* frmSweep = nullptr;     // created by the first load
    TfrmMeasure* frmMeasure = nullptr; // created by the first Ctrl+M

private:
    // Builds the three secondary windows unless they exist; a command that needs one calls it.
    void CreateSecondaryWindows();
    void ShowRecords();
    void ShowLogInMemo();
    void AppendToMemo(std::string_view added);
    void TakeOverMemoEdits();
    void SetUpSweepFiles();
    void CreateSweepWindow();
    void SetMeasuringPointBoxes(const TMeasuringPoints& points);
    void EmptyMeasuringPointBoxes();
    // The boxes from the sweep now shown: its points, or nothing when one is missing.
    void ShowSweepPoints();
    // Appends the row of these results as Calculate does and moves "Ref #" on.
    void AppendSampleRow(const TMotionalParameters& params);

    TMotionalParameters m_results;
    TCalcDiagnostics m_diagnostics;
    TSampleLog m_log;
    TSaveChooserSettings m_chooser;
    std::unique_ptr<TSaveStoredOperations> m_ownSaveOperations;
    TSaveStoredOperations* m_saveOperations;
    // The memo holds the log's text; the user's edits reach the log when a command reads it.
    bool m_memoEdited = false;
    bool m_writingMemo = false;
    QString m_sweepFolder;
};

} // namespace quarvo

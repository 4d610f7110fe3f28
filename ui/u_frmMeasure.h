// The Measure window: one crystal after another straight from the analyser. Each measurement is
// saved as a sweep file named by "Ref #" in a folder the user picks, loaded as Ctrl+O loads a
// file, and, when asked, its fitted circuit logged as "Add fit to log" logs it. The device is read
// on a worker thread, so the window stays responsive and Cancel stops at once.
#pragma once

#include "acquire/analyser.h"
#include "acquire/measure.h"

#include <QDialog>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace quarvo {

class TfrmMain;
class TMeasureJob;

class TfrmMeasure : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMeasure(TfrmMain& owner);
    // Abandons a measurement still running: nothing is saved or logged.
    ~TfrmMeasure() override;

    // Shows the window without blocking the main window, with the analysers now plugged in.
    void ShowMeasure();
    // The folder the sweeps are saved in, for this session; empty until one is chosen.
    const QString& SweepFolder() const { return m_folder; }
    void SetSweepFolder(const QString& folder);
    // A worker reads the device: a measurement, or the putting back of a cancelled one.
    bool Busy() const { return m_job != nullptr; }
    // The device's time-outs (tests shorten them).
    void SetTiming(const acquire::AnalyserTiming& timing) { m_timing = timing; }

    // Handlers.
    void btnMeasureClick();
    void btnCancelClick();
    void btnFolderClick();
    void rbFixtureClick();
    void cbDeviceChange();

    QComboBox* cbDevice;
    QLabel* lblDevice;
    QLineEdit* edtFrequency;
    QRadioButton* rbReflection;
    QRadioButton* rbSeries;
    QLineEdit* edtSeriesOhm;
    QLineEdit* edtDelay;
    QLabel* lblFolder;
    QPushButton* btnFolder;
    QCheckBox* chkAddToLog;
    QProgressBar* pbMeasure;
    QLabel* lblStatus;
    QPushButton* btnMeasure;
    QPushButton* btnCancel;

public slots:
    // Escape and the close button: a measurement running is cancelled.
    void reject() override;

private:
    struct TInputs {
        std::string Device;
        acquire::MeasureRequest Request;
    };
    // The request the controls describe, or nothing after the error box said what is wrong.
    std::optional<TInputs> ReadInputs();
    bool ChooseFolder();
    void Start(TInputs inputs);
    void Progress(const QString& line);
    void Finished(const acquire::Measurement& measurement);
    void Save(const acquire::Measurement& measurement);
    void RefreshDevices();
    void ShowStatus(const QString& text);
    void UpdateControls();

    TfrmMain& m_owner;
    QString m_folder;
    acquire::AnalyserTiming m_timing;
    std::unique_ptr<TMeasureJob> m_job;
    QString m_device;              // as the user gave it, for messages
    sweep::SweepOptions m_options; // the fixture the running measurement reads
    bool m_cancelled = false;      // the running job's result is not wanted
    bool m_startWhenFree = false;  // Measure pressed while a cancelled job puts the device back
    bool m_placed = false;
};

} // namespace quarvo

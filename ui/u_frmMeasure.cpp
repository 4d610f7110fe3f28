/*
 * A non-modal Measure dialog that takes the analyser's port, nominal frequency, fixture, delay and
 * output folder, and runs one crystal measurement at a time on a TMeasureJob. The job's progress
 * lines and its result come back to this window as queued calls to Progress and Finished. Finished
 * then saves the Touchstone bytes under a free name in the chosen folder and hands the file to the
 * main window's LoadMeasuredSweep, and to AddFitToLog when that is asked for. m_job, m_cancelled
 * and m_startWhenFree work together: a Measure pressed while a cancelled job still holds the port
 * waits for that job's Finished, which then calls btnMeasureClick again.
 */
#include "ui/u_frmMeasure.h"

#include "acquire/device_error.h"
#include "acquire/discovery.h"
#include "acquire/serial_port.h"
#include "acquire/shell.h"
#include "log/filesave.h"
#include "log/samplelog.h"
#include "ui/errorbox.h"
#include "ui/frame_placement.h"
#include "ui/measure_job.h"
#include "ui/startup.h"
#include "ui/u_frmMain.h"
#include "ui/u_frmSweep.h"
#include "ui/widgets/numio2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>
#include <array>
#include <string_view>

namespace quarvo {

namespace {

// The steps MeasureCrystal tells, in their order; the bar shows the latest one begun, and a
// last step for saving.
constexpr std::array<std::string_view, 7> kSteps = {"searching",
                                                    "narrowing",
                                                    "found fs",
                                                    "sweeping around fs",
                                                    "sweeping the lower flank",
                                                    "sweeping the upper flank",
                                                    "sweeping around fa"};

// Returns the 1-based position of the first step whose text begins the line, or 0 for any other
// line; for example "found fs at ..." gives 3. The seven prefixes differ, so at most one step can
// match.
int StepOf(const QString& line) {
    const std::string text = line.toStdString();
    for (std::size_t i = 0; i < kSteps.size(); ++i)
        if (std::string_view(text).starts_with(kSteps[i]))
            return static_cast<int>(i) + 1;
    return 0;
}

// A number as typed: "10e6", "1.5e-10", with "," read as "."; never through the locale.
std::optional<double> TypedNumber(const QString& text) {
    // Commas become dots, so "1,5e-10" is read as 1.5e-10. Callers treat an empty result from
    // ParseNumber as "not a number".
    std::string typed = text.trimmed().toStdString();
    std::replace(typed.begin(), typed.end(), ',', '.');
    return acquire::ParseNumber(typed);
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// "<folder>/<Ref #>.s1p", or "-2", "-3"... added where that file exists; "crystal" without a
// Ref #.
QString FreeSweepPath(const QString& folder, const QString& sampleNo, bool twoPort) {
    // Counting starts at 2. For example, with 123.s1p and 123-2.s1p already in the folder, Ref #
    // 123 gives 123-3.s1p.
    const QString base = sampleNo.isEmpty() ? QStringLiteral("crystal") : sampleNo;
    const QString extension = twoPort ? QStringLiteral(".s2p") : QStringLiteral(".s1p");
    const QDir dir(folder);
    QString path = dir.filePath(base + extension);
    for (int suffix = 2; QFileInfo::exists(path); ++suffix)
        path = dir.filePath(base + u'-' + QString::number(suffix) + extension);
    return path;
}

// The width is fixed at 90 px; the series-resistance box narrows it to 50 afterwards.
QLineEdit* NumberEdit(QWidget* parent, const QString& text, const QString& accessibleName) {
    auto* edit = new QLineEdit(text, parent);
    edit->setAccessibleName(accessibleName);
    edit->setFixedWidth(90);
    return edit;
}

} // namespace

// Builds every control, lays them out on a fixed-size grid and connects the handlers. It then
// brings the enabled states in line with the starting choice, Reflection.
TfrmMeasure::TfrmMeasure(TfrmMain& owner)
    : QDialog(&owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_owner(owner) {
    setWindowTitle(QStringLiteral("Measure"));
    setFont(WindowFont());
    setModal(false);

    cbDevice = new QComboBox(this);
    // NoInsert keeps typed ports out of the list, so the list holds only what RefreshDevices
    // found.
    cbDevice->setEditable(true);
    cbDevice->setInsertPolicy(QComboBox::NoInsert);
    cbDevice->setAccessibleName(QStringLiteral("Device"));
    cbDevice->setMinimumWidth(230);
    lblDevice = new QLabel(this);
    lblDevice->setEnabled(false);
    edtFrequency = NumberEdit(this, QString(), QStringLiteral("Nominal frequency"));
    edtFrequency->setPlaceholderText(QStringLiteral("10e6"));
    rbReflection = new QRadioButton(QStringLiteral("&Reflection"), this);
    rbSeries = new QRadioButton(QStringLiteral("&Series-through"), this);
    rbReflection->setChecked(true);
    edtSeriesOhm = NumberEdit(this, QStringLiteral("50"), QStringLiteral("Series resistance"));
    edtSeriesOhm->setFixedWidth(50);
    edtDelay = NumberEdit(this, QStringLiteral("0"), QStringLiteral("Delay"));
    lblFolder = new QLabel(QStringLiteral("(chosen at the first Measure)"), this);
    lblFolder->setMinimumWidth(230);
    lblFolder->setMaximumWidth(230);
    btnFolder = new QPushButton(QStringLiteral("F&older\u2026"), this);
    btnFolder->setAutoDefault(false);
    chkAddToLog = new QCheckBox(QStringLiteral("&Add each to the log"), this);
    pbMeasure = new QProgressBar(this);
    // Range 0 to 8: StepOf gives 1 to 7 for the analysis steps, and Save sets 8 once the file is
    // written.
    pbMeasure->setRange(0, static_cast<int>(kSteps.size()) + 1);
    pbMeasure->setValue(0);
    pbMeasure->setTextVisible(false);
    pbMeasure->setAccessibleName(QStringLiteral("Progress"));
    lblStatus = new QLabel(this);
    lblStatus->setWordWrap(true);
    lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for three lines of status, plus a few pixels for the sunken frame.
    lblStatus->setMinimumHeight(3 * fontMetrics().lineSpacing() + 4);
    lblStatus->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblStatus->setAccessibleName(QStringLiteral("Status"));
    btnMeasure = new QPushButton(QStringLiteral("&Measure"), this);
    btnMeasure->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    // The dialog takes the layout's size and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    const auto caption = [this](const QString& text, QWidget* buddy) {
        auto* label = new QLabel(text, this);
        label->setBuddy(buddy);
        return label;
    };
    grid->addWidget(caption(QStringLiteral("&Device"), cbDevice), 0, 0);
    grid->addWidget(cbDevice, 0, 1, 1, 3);
    grid->addWidget(lblDevice, 1, 1, 1, 3);
    grid->addWidget(caption(QStringLiteral("Nominal &frequency"), edtFrequency), 2, 0);
    auto* frequencyRow = new QHBoxLayout;
    frequencyRow->addWidget(edtFrequency);
    frequencyRow->addWidget(new QLabel(QStringLiteral("Hz"), this));
    frequencyRow->addStretch();
    grid->addLayout(frequencyRow, 2, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Fixture"), this), 3, 0);
    grid->addWidget(rbReflection, 3, 1, 1, 3);
    auto* seriesRow = new QHBoxLayout;
    seriesRow->addWidget(rbSeries);
    seriesRow->addSpacing(8);
    seriesRow->addWidget(caption(QStringLiteral("R"), edtSeriesOhm));
    seriesRow->addWidget(edtSeriesOhm);
    seriesRow->addWidget(new QLabel(QStringLiteral("\u03A9 each side"), this));
    seriesRow->addStretch();
    grid->addLayout(seriesRow, 4, 1, 1, 3);
    grid->addWidget(caption(QStringLiteral("D&elay"), edtDelay), 5, 0);
    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(edtDelay);
    delayRow->addWidget(new QLabel(QStringLiteral("s, one way to the crystal"), this));
    delayRow->addStretch();
    grid->addLayout(delayRow, 5, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Sweeps to"), this), 6, 0);
    grid->addWidget(lblFolder, 6, 1, 1, 2);
    grid->addWidget(btnFolder, 6, 3);
    grid->addWidget(chkAddToLog, 7, 1, 1, 3);
    grid->addWidget(pbMeasure, 8, 0, 1, 4);
    grid->addWidget(lblStatus, 9, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnMeasure);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 10, 0, 1, 4);

    connect(btnMeasure, &QPushButton::clicked, this, &TfrmMeasure::btnMeasureClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmMeasure::btnCancelClick);
    connect(btnFolder, &QPushButton::clicked, this, &TfrmMeasure::btnFolderClick);
    connect(rbReflection, &QRadioButton::clicked, this, &TfrmMeasure::rbFixtureClick);
    connect(rbSeries, &QRadioButton::clicked, this, &TfrmMeasure::rbFixtureClick);
    connect(cbDevice, &QComboBox::editTextChanged, this, &TfrmMeasure::cbDeviceChange);
    // Disables the series-resistance box while Reflection is checked, before UpdateControls
    // applies the idle state.
    rbFixtureClick();
    UpdateControls();
    ShowStatus(QStringLiteral("Put the crystal in the fixture and press Measure."));
}

TfrmMeasure::~TfrmMeasure() {
    // The job is released in the body, while the window's members still exist. Its callbacks were
    // given this window's pointer.
    m_job.reset();
}

// The device list is rebuilt on every show, but the window is placed only on the first one. After
// that it opens wherever the user left it.
void TfrmMeasure::ShowMeasure() {
    RefreshDevices();
    if (!m_placed) {
        // The layout gives the size, which the placing needs.
        layout()->activate();
        // Beside the main window, on the side with more room and within the screen, so that
        // the main window's log stays in sight.
        PlaceByFrame(*this, ReportedFrameMargins(*parentWidget()), [this](QSize own) {
            const QRect over = parentWidget()->frameGeometry();
            QScreen* screen = parentWidget()->screen() ? parentWidget()->screen()
                                                       : QGuiApplication::primaryScreen();
            const QRect desktop = screen->availableGeometry();
            // Free width on each side of the main window. Example: on a desktop 0..1919 with the
            // main window at 1200..1899 and this window 400 wide, left is 1200 and right is 20, so
            // x = max(0, 1200 - 400) = 800.
            const int left = over.left() - desktop.left();
            const int right = desktop.right() - over.right();
            const int x = left >= right
                              ? std::max(desktop.left(), over.left() - own.width())
                              : std::min(over.right() + 1, desktop.right() + 1 - own.width());
            // The top follows the main window's top, kept within the screen. The inner max keeps
            // the upper bound at or below the desktop top when this window is taller than the
            // screen, and then the top edge wins.
            return QPoint(x,
                          std::clamp(over.top(), desktop.top(),
                                     std::max(desktop.top(), desktop.bottom() + 1 - own.height())));
        });
        m_placed = true;
    }
    show();
    raise();
    activateWindow();
}

void TfrmMeasure::SetSweepFolder(const QString& folder) {
    m_folder = folder;
    const QString shown = QDir::toNativeSeparators(folder);
    // The path is shortened in the middle to the label's fixed 230 px width; the full path goes in
    // the tooltip.
    lblFolder->setText(fontMetrics().elidedText(shown, Qt::ElideMiddle, lblFolder->maximumWidth()));
    lblFolder->setToolTip(shown);
}

void TfrmMeasure::RefreshDevices() {
    // The typed text is kept across the rebuild. With signals blocked, clear and addItem don't
    // fire cbDeviceChange with passing text, so one explicit call at the end updates the label. An
    // empty box takes the first analyser found.
    const QString typed = cbDevice->currentText();
    cbDevice->blockSignals(true);
    cbDevice->clear();
    for (const acquire::FoundAnalyser& found : acquire::FindAnalysers()) {
        cbDevice->addItem(Text(found.Path));
        cbDevice->setItemData(cbDevice->count() - 1, Text(found.Description), Qt::ToolTipRole);
    }
    cbDevice->setEditText(typed.isEmpty() && cbDevice->count() > 0 ? cbDevice->itemText(0) : typed);
    cbDevice->blockSignals(false);
    cbDeviceChange();
}

void TfrmMeasure::cbDeviceChange() {
    // A listed port shows its description. An empty box shows a hint, and a typed port that is not
    // in the list hides the label.
    const int found = cbDevice->findText(cbDevice->currentText().trimmed());
    if (found >= 0)
        lblDevice->setText(cbDevice->itemData(found, Qt::ToolTipRole).toString());
    else if (cbDevice->currentText().trimmed().isEmpty())
        lblDevice->setText(QStringLiteral("No analyser found: plug one in, or type its port."));
    else
        lblDevice->setText(QString());
    lblDevice->setVisible(!lblDevice->text().isEmpty());
}

void TfrmMeasure::rbFixtureClick() {
    edtSeriesOhm->setEnabled(rbSeries->isChecked());
}

void TfrmMeasure::btnFolderClick() {
    ChooseFolder();
}

bool TfrmMeasure::ChooseFolder() {
    QFileDialog dialog(this, QStringLiteral("Folder for the sweeps"));
    // Directories only, starting at the current folder while it still exists. A cancelled dialog
    // returns false and leaves m_folder unchanged.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!m_folder.isEmpty() && QFileInfo(m_folder).isDir())
        dialog.setDirectory(m_folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    SetSweepFolder(dialog.selectedFiles().first());
    return true;
}

// Checks the device, the frequency, the series resistance and the delay, in that order. The first
// bad value gets an error box and std::nullopt, and nothing is started.
std::optional<TfrmMeasure::TInputs> TfrmMeasure::ReadInputs() {
    TInputs inputs;
    inputs.Device = cbDevice->currentText().trimmed().toStdString();
    if (inputs.Device.empty()) {
        // As quarvo-measure's auto: the first analyser plugged in.
        try {
            // The chosen path is written back into the box, so the user sees which port is used.
            inputs.Device = acquire::ChooseAnalyser(acquire::FindAnalysers()).Path;
        } catch (const acquire::DeviceError& error) {
            ShowErrorBox(this,
                         Text(error.what()) +
                             QStringLiteral(" Otherwise type its port, such as /dev/ttyACM0"));
            return std::nullopt;
        }
        cbDevice->setEditText(Text(inputs.Device));
    }
    const std::optional<double> near = TypedNumber(edtFrequency->text());
    // The search spans 0.4 % of it and must be 10 Hz wide at least, as quarvo-measure's.
    if (!near || !(*near * acquire::kDefaultSpanFraction >= 10)) {
        ShowErrorBox(this, edtFrequency->text().trimmed().isEmpty()
                               ? QStringLiteral("No nominal frequency: type it in hertz, such as "
                                                "10e6 or 10000000")
                               : QStringLiteral("The nominal frequency \"%1\" is not a number of "
                                                "hertz from 2500 up, such as 10e6 or 10000000")
                                     .arg(edtFrequency->text()));
        return std::nullopt;
    }
    sweep::SweepOptions options{
        .fixture = sweep::Fixture::Reflection, .SeriesOhm = {}, .DelaySeconds = 0};
    if (rbSeries->isChecked()) {
        options.fixture = sweep::Fixture::Series;
        const std::optional<double> ohm = TypedNumber(edtSeriesOhm->text());
        // Rejects zero, negative and NaN resistances. The delay below needs only to parse, so 0
        // and negative values pass.
        if (!ohm || !(*ohm > 0)) {
            ShowErrorBox(this, QStringLiteral("The series resistance \"%1\" is not a number "
                                              "of ohms above 0, such as 50 or 12.5")
                                   .arg(edtSeriesOhm->text()));
            return std::nullopt;
        }
        options.SeriesOhm = *ohm;
    }
    const std::optional<double> delay = TypedNumber(edtDelay->text());
    if (!delay) {
        ShowErrorBox(this, QStringLiteral("The delay \"%1\" is not a number of seconds, "
                                          "such as 0 or 1.5e-10")
                               .arg(edtDelay->text()));
        return std::nullopt;
    }
    options.DelaySeconds = *delay;
    // The span is left empty. Start fills in the sweep name, the time and the progress callback.
    inputs.Request = {.NearHz = *near,
                      .SpanHz = std::nullopt,
                      .Sweep = options,
                      .DeviceName = inputs.Device,
                      .SweepName = {},
                      .Time = {},
                      .Progress = {}};
    return inputs;
}

void TfrmMeasure::btnMeasureClick() {
    // Ignored while a live job runs. After a cancel, a new press is allowed even though the old
    // job may still hold the port.
    if (m_job != nullptr && !m_cancelled)
        return;
    std::optional<TInputs> inputs = ReadInputs();
    if (!inputs)
        return;
    // The folder is asked for at the first Measure. Refusing it stops here with a status message
    // and no error box.
    if (m_folder.isEmpty() && !ChooseFolder()) {
        ShowStatus(QStringLiteral("Nothing measured: the sweeps need a folder. Choose one with "
                                  "Folder\u2026 or at the next Measure."));
        return;
    }
    // Finished sees m_startWhenFree and calls this method again. The inputs are read afresh at
    // that point, since UpdateControls leaves them editable while waiting.
    if (m_job != nullptr) {
        // The port is the cancelled measurement's until the device is put back.
        m_startWhenFree = true;
        ShowStatus(QStringLiteral("Waiting for the analyser to finish the sweep that was "
                                  "broken off\u2026"));
        UpdateControls();
        return;
    }
    Start(std::move(*inputs));
}

void TfrmMeasure::Start(TInputs inputs) {
    // Kept for the status lines, the error boxes and LoadMeasuredSweep once the result comes back.
    m_device = Text(inputs.Device);
    m_options = inputs.Request.Sweep;
    pbMeasure->setValue(0);
    std::unique_ptr<acquire::SerialPort> port;
    try {
        // The port is opened on the GUI thread. If opening fails, no job exists and the controls
        // stay as they were.
        port = acquire::SerialPort::Open(inputs.Device);
    } catch (const acquire::DeviceError& error) {
        ShowStatus(QStringLiteral("Nothing measured."));
        ShowErrorBox(this, m_device + QStringLiteral(": ") + Text(error.what()));
        return;
    }
    // The name it will likely get, for the analysis's messages.
    inputs.Request.SweepName =
        QFileInfo(FreeSweepPath(m_folder, m_owner.numSampleNo->Text(),
                                inputs.Request.Sweep.fixture == sweep::Fixture::Series))
            .fileName()
            .toStdString();
    inputs.Request.Time = std::chrono::system_clock::now();
    // The worker's calls reach the window as events on its own thread; once the window is gone,
    // Qt drops them.
    inputs.Request.Progress = [this](const std::string& line) {
        QMetaObject::invokeMethod(
            this, [this, text = Text(line)] { Progress(text); }, Qt::QueuedConnection);
    };
    // The measurement is moved into a shared pointer to const, so the queued call carries a
    // pointer and not the measurement itself.
    const auto finished = [this](acquire::Measurement measurement) {
        auto result = std::make_shared<const acquire::Measurement>(std::move(measurement));
        QMetaObject::invokeMethod(
            this, [this, result] { Finished(*result); }, Qt::QueuedConnection);
    };
    // Cleared before the job exists, so the job's first progress lines are shown and not dropped.
    m_cancelled = false;
    ShowStatus(QStringLiteral("Connecting to %1\u2026").arg(m_device));
    // The job takes over the port and the request; m_timing goes along unchanged.
    m_job = std::make_unique<TMeasureJob>(std::move(port), std::move(inputs.Request), finished,
                                          m_timing);
    UpdateControls();
}

void TfrmMeasure::btnCancelClick() {
    // A start waiting for the port is dropped here.
    if (m_startWhenFree) {
        m_startWhenFree = false;
        ShowStatus(QStringLiteral("Cancelled: nothing was saved or logged."));
    }
    // A live job is only told to stop. It stays in m_job until its Finished arrives, so no second
    // job can open the port in the meantime.
    if (m_job != nullptr && !m_cancelled) {
        m_cancelled = true;
        m_job->Stop();
        pbMeasure->setValue(0);
        ShowStatus(QStringLiteral("Cancelled: nothing was saved or logged."));
    }
    UpdateControls();
}

// Esc and the close button cancel a running measurement before the dialog hides. A later Finished
// still runs and saves nothing.
void TfrmMeasure::reject() {
    btnCancelClick();
    QDialog::reject();
}

void TfrmMeasure::Progress(const QString& line) {
    // Lines that arrive after a cancel are dropped, so the status keeps saying "Cancelled".
    if (m_cancelled)
        return;
    // The bar never moves back, and a line that matches no step leaves it where it is. For
    // example, "narrowing" followed by any note stays at 2.
    pbMeasure->setValue(std::max(pbMeasure->value(), StepOf(line)));
    ShowStatus(m_device + QStringLiteral(": ") + line);
}

void TfrmMeasure::Finished(const acquire::Measurement& measurement) {
    // Join waits for the worker thread to end before the job is freed, so the port is free from
    // here on.
    m_job->Join();
    m_job.reset();
    // An interrupted measurement counts as cancelled even when Cancel was not pressed.
    const bool cancelled = m_cancelled || measurement.Status == acquire::Fault::Interrupted;
    m_cancelled = false;
    UpdateControls();
    btnMeasure->setFocus();
    if (cancelled) {
        pbMeasure->setValue(0);
        ShowStatus(QStringLiteral("Cancelled: nothing was saved or logged."));
        if (m_startWhenFree) {
            m_startWhenFree = false;
            // m_job is null now, so this call goes straight to Start with the inputs as they
            // stand.
            btnMeasureClick();
        }
        return;
    }
    if (!measurement.Ok()) {
        pbMeasure->setValue(0);
        ShowStatus(QStringLiteral("Failed: nothing was saved or logged."));
        ShowErrorBox(this, m_device + QStringLiteral(": ") + Text(measurement.Error));
        return;
    }
    Save(measurement);
}

// Saved first, then loaded from the file as Ctrl+O loads it, then logged from what was loaded.
void TfrmMeasure::Save(const acquire::Measurement& measurement) {
    // Ref # is read again here. Two ports give a .s2p file.
    const QString sampleNo = m_owner.numSampleNo->Text();
    const QString path = FreeSweepPath(m_folder, sampleNo, measurement.Ports == 2);
    try {
        WriteFileBytes(QFile::encodeName(path).toStdString(), measurement.Touchstone);
    } catch (const TFileError& error) {
        // When the write fails, nothing is loaded or logged, and the bar goes back to empty.
        pbMeasure->setValue(0);
        ShowStatus(QStringLiteral("Not saved, so not logged."));
        ShowErrorBox(this, Text(error.what()));
        return;
    }
    // The bar fills only after the file is on disk.
    pbMeasure->setValue(pbMeasure->maximum());
    QString status = QStringLiteral("Saved %1").arg(QFileInfo(path).fileName());
    const bool loaded = m_owner.LoadMeasuredSweep(path, m_options);
    // A row is added only when the file loaded and the box is ticked. AddFitToLog shows its own
    // errors over this dialog, and the status names the Ref # only when a row was added.
    if (loaded && chkAddToLog->isChecked() && m_owner.AddFitToLog(this))
        status += QStringLiteral(" and logged as %1").arg(sampleNo);
    // What the Sweep window shows, for a glance without it.
    const sweep::CircuitFit* fit = loaded ? &m_owner.frmSweep->Analysis().Fit : nullptr;
    // Fixed decimals with "." as separator, for example "fs 10000123.4 Hz, Rm 12.345 Ω, Q
    // 85000.0".
    if (fit != nullptr && fit->Ok())
        status += QStringLiteral(": fs %1 Hz, Rm %2 \u03A9, Q %3")
                      .arg(Text(FormatFixed(fit->fs, 1, ".")), Text(FormatFixed(fit->Rm, 3, ".")),
                           Text(FormatFixed(fit->Q, 1, ".")));
    status += u'.';
    // Each note from the measurement follows as its own sentence.
    for (const sweep::Note& note : measurement.Notes)
        status += QStringLiteral(" Note: ") + Text(note.Text) + u'.';
    ShowStatus(status);
    // Ready for the next crystal: Enter measures it.
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

void TfrmMeasure::ShowStatus(const QString& text) {
    lblStatus->setText(text);
}

void TfrmMeasure::UpdateControls() {
    // "Measuring" means a live job that has not been cancelled. While a cancelled job finishes,
    // the inputs stay editable, Measure stays off and Cancel can drop the waiting start. The
    // series box follows the fixture choice.
    const bool measuring = m_job != nullptr && !m_cancelled;
    btnMeasure->setEnabled(!measuring && !m_startWhenFree);
    btnCancel->setEnabled(measuring || m_startWhenFree);
    for (QWidget* input : std::initializer_list<QWidget*>{cbDevice, edtFrequency, rbReflection,
                                                          rbSeries, edtDelay, btnFolder})
        input->setEnabled(!measuring);
    edtSeriesOhm->setEnabled(!measuring && rbSeries->isChecked());
}

} // namespace quarvo

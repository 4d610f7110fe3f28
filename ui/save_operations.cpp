#include "ui/save_operations.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace quarvo {

namespace {

// "All files|*.*|All csv-files|*.csv" as the chooser's name filters. The chooser shows only the
// descriptions; "*.*" means every file, as it does on the system the filter text comes from.
QStringList NameFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern =
            parts[i + 1] == QStringLiteral("*.*") ? QStringLiteral("*") : parts[i + 1];
        filters.append(parts[i] + QStringLiteral(" (") + pattern + u')');
    }
    return filters;
}

} // namespace

TWindowSaveOperations::TWindowSaveOperations(QWidget* window) : m_window(window) {}

std::optional<std::string>
TWindowSaveOperations::ExecuteSaveChooser(TSaveChooserSettings& chooser) {
    QFileDialog dialog(m_window);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !chooser.OverwritePrompt);
    // A missing folder is no error: the chooser then starts in its own default.
    const QString folder = QString::fromStdString(chooser.InitialDir);
    if (!folder.isEmpty() && QDir(folder).exists())
        dialog.setDirectory(folder);
    const QStringList filters = NameFilters(chooser.Filter);
    dialog.setNameFilters(filters);
    if (chooser.FilterIndex >= 1 && chooser.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[chooser.FilterIndex - 1]);
    dialog.setDefaultSuffix(QString::fromStdString(chooser.DefaultExt));
    dialog.selectFile(QString::fromStdString(chooser.FileName));

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    chooser.FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    chooser.FileName = QDir::toNativeSeparators(dialog.selectedFiles().first()).toStdString();
    return chooser.FileName;
}

void TWindowSaveOperations::ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                    QString::fromStdString(text), QMessageBox::Ok, m_window);
    box.exec();
}

void TWindowSaveOperations::CloseMainWindow() {
    m_window->close();
}

} // namespace quarvo

#include "ui/save_operations.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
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

// The 1-based index of the filter the chooser reports as picked. Under HideNameFilterDetails it
// reports the description alone ("All csv-files"), elsewhere the whole filter.
int PickedFilterIndex(const QStringList& filters, const QString& picked) {
    for (qsizetype i = 0; i < filters.size(); ++i)
        if (filters[i] == picked || filters[i].startsWith(picked + QStringLiteral(" (")))
            return static_cast<int>(i) + 1;
    return 0;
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
    const QString fileName = QString::fromStdString(chooser.FileName);
    dialog.selectFile(fileName);
    // The full name chosen last opens the chooser in its folder. When that folder is missing,
    // selectFile keeps the chooser where it is and shortens the name to a relative one; the name
    // field then gets the full name, so that the next save aims at the same file.
    const QFileInfo file(fileName);
    if (file.isAbsolute() && !file.dir().exists())
        if (auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            nameField->setText(fileName);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    chooser.FilterIndex = PickedFilterIndex(filters, dialog.selectedNameFilter());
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

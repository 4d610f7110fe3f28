// The window operations of "Save stored": the save chooser, the message box, closing the window.
#pragma once

#include "log/samplelog.h"

class QWidget;

namespace quarvo {

class TWindowSaveOperations : public TSaveStoredOperations {
public:
    // Boxes are modal over the window, and closing it ends the program.
    explicit TWindowSaveOperations(QWidget* window);

    // A non-native file chooser with the settings' folder, name, filters, default suffix and
    // overwrite setting; the chosen name and filter are kept in the settings.
    std::optional<std::string> ExecuteSaveChooser(TSaveChooserSettings& chooser) override;
    void ShowMessage(const std::string& text) override;
    void CloseMainWindow() override;

private:
    QWidget* m_window;
};

} // namespace quarvo

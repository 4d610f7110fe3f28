// Frequency pulling in ppm against load capacitance, for the last calculated crystal.
#pragma once

#include "ui/curvewindow.h"

namespace quarvo {

class TfrmPulling : public TCurveWindow {
    Q_OBJECT
public:
    // Results is the main window's record, read at every showing and readout, never copied.
    TfrmPulling(QWidget* owner, const TMotionalParameters& results);

    void FormShow();
    void rcPullMouseMoveInChart(QObject* Sender, bool InChart, Qt::KeyboardModifiers Shift,
                                double rMousePosX, double rMousePosY);
    void Copytoclipboard1Click();

    TRChart* const rcPull;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace quarvo

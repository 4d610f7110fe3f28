// Trim sensitivity in ppm/pF against load capacitance, for the last calculated crystal.
#pragma once

#include "ui/curvewindow.h"

namespace quarvo {

class TfrmTS : public TCurveWindow {
    Q_OBJECT
public:
    // Results is the main window's record, read at every showing, never copied.
    TfrmTS(QWidget* owner, const TMotionalParameters& results);

    void FormShow();
    void rcTSMouseMoveInChart(QObject* Sender, bool InChart, Qt::KeyboardModifiers Shift,
                              double rMousePosX, double rMousePosY);
    void Copytoclipboard1Click();

    TRChart* const rcTS;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace quarvo

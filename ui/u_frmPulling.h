// Frequency pulling in ppm against load capacitance, for the last calculated crystal.
#pragma once

#include <QDialog>

#include "calc/motional.h"

namespace quarvo {

class TfrmPulling : public QDialog {
    Q_OBJECT
public:
    // Results is the main window's record, read at every showing and readout, never copied.
    TfrmPulling(QWidget* owner, const TMotionalParameters& results);

private:
    const TMotionalParameters& m_results;
};

} // namespace quarvo

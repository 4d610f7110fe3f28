#include "ui/u_frmPulling.h"

namespace quarvo {

TfrmPulling::TfrmPulling(QWidget* owner, const TMotionalParameters& results)
    : QDialog(owner, Qt::Tool), m_results(results) {
    setWindowTitle("Crystal Frequency Pulling Curve vs Load Capacitance");
}

} // namespace quarvo

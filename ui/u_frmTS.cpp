#include "ui/u_frmTS.h"

namespace quarvo {

TfrmTS::TfrmTS(QWidget* owner, const TMotionalParameters& results)
    : QDialog(owner, Qt::Tool), m_results(results) {
    setWindowTitle("Trim sensivity vs. Load capacitance");
}

} // namespace quarvo

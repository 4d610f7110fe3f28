#include "ui/u_frmHelp.h"

namespace quarvo {

TfrmHelp::TfrmHelp(QWidget* owner) : QWidget(owner, Qt::Tool) { setWindowTitle("Howto?"); }

} // namespace quarvo

// The measuring instructions: one picture in a scroll box.
#pragma once

#include <QWidget>

namespace quarvo {

class TfrmHelp : public QWidget {
    Q_OBJECT
public:
    explicit TfrmHelp(QWidget* owner);
};

} // namespace quarvo

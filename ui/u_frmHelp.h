// The measuring instructions: one picture in a scroll box.
#pragma once

#include <QWidget>

class QLabel;
class QScrollArea;

namespace quarvo {

class TfrmHelp : public QWidget {
    Q_OBJECT
public:
    explicit TfrmHelp(QWidget* owner);

    // Shows the window without blocking its owner and brings it to the front. The first showing
    // centres it over the owner; later ones leave it where it was, scrolled as it was.
    void ShowHelp();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QScrollArea* sbTekst;
    QLabel* Image1;
    bool m_placed = false;
};

} // namespace quarvo

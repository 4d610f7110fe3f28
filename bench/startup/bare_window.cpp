// The floor for start-up: a bare Qt Widgets window of the main window's size. With "--text" it
// also shows one line in the program's Tahoma 11 px, found or registered from its file the way
// the program does it, which brings in the font machinery every window with text needs.
#include "ui/startup.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    const bool withText = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(476, 543);
    window.setWindowTitle("bare");
    if (withText) {
        if (!QFontDatabase::families().contains(QStringLiteral("Tahoma")))
            QFontDatabase::addApplicationFont(QString::fromLatin1(quarvo::WineTahomaPath));
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(11);
        auto* line = new QLabel(QStringLiteral("Frequency where Phase is -45deg"), &window);
        line->setFont(font);
        line->move(10, 10);
    }
    window.show();
    return app.exec();
}

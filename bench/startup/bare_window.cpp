// The floor for start-up: a bare Qt Widgets window of the main window's size. With "--text" it
// also shows one line of text, which brings in the font machinery every window with text needs.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    const bool withText = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(476, 543);
    window.setWindowTitle("bare");
    if (withText)
        (new QLabel(QStringLiteral("Frequency where Phase is -45deg"), &window))->move(10, 10);
    window.show();
    return app.exec();
}

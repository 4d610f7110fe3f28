// The floor for start-up: a bare Qt Widgets window of the main window's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(476, 543);
    window.setWindowTitle("bare");
    window.show();
    return app.exec();
}

// The yardstick for start-up: a bare Qt Widgets window that ends as soon as it is exposed.
#include <QApplication>
#include <QWidget>

#include "../end_on_expose.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    EndOnExpose end;
    app.installEventFilter(&end);
    QWidget window;
    window.setWindowTitle("Caldrix");
    window.resize(800, 600);
    window.show();
    return app.exec();
}

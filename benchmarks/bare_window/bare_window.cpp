// The yardstick for start-up: a bare Qt Widgets window that ends as soon as it is exposed. With
// --with-text it also shows one line of text, so the figure includes starting the font machinery
// that any window with text pays before its first paint.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

#include "../end_on_expose.h"

int main(int argc, char** argv) {
    const bool with_text = argc > 1 && std::strcmp(argv[1], "--with-text") == 0;
    QApplication app(argc, argv);
    EndOnExpose end;
    app.installEventFilter(&end);
    QWidget window;
    window.setWindowTitle("Caldrix");
    window.resize(800, 600);
    if (with_text) {
        auto* line = new QLabel("Welcome to the harmonics and flicker test wizard", &window);
        line->move(20, 20);
    }
    window.show();
    return app.exec();
}

// The yardstick for start-up: a bare Qt Widgets window that ends as soon as it is exposed.
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

class EndOnExpose : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) _exit(0);
        }
        return false;
    }
};

} // namespace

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

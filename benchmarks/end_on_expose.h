// Ends the process as soon as a window is exposed: the moment start-up is measured to.
#pragma once

#include <unistd.h>

#include <QEvent>
#include <QObject>
#include <QWindow>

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

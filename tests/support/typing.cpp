/*
 * Turns UTF-8 text into Qt key presses and releases sent straight to the widget behind an edit,
 * emptying the message queue after each key so that one letter is dealt with before the next.
 */
#include "tests/support/typing.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

#include "platform/win/system_class.h"

namespace typing {
namespace {

void send_key(QWidget* widget, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &release);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

} // namespace

void type_letters(HWND edit, std::string_view utf8) {
    QWidget* widget = platform::detail::window_widget(edit);
    // With no widget behind the handle nothing is typed, and the caller is not told.
    if (!widget) return;
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n')) {
            send_key(widget, Qt::Key_Return, QStringLiteral("\r"));
            continue;
        }
        // A letter beyond the first plane is typed as its pair of halves at once.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        send_key(widget, Qt::Key_unknown, text.mid(i, n));
        // The loop's own step covers one unit, so a pair adds one more: a pair at index 3 goes on
        // at 5.
        i += n - 1;
    }
}

} // namespace typing

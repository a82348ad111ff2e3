// Start-up of the toolkit on the thread that becomes the user-interface thread.
#include <QApplication>

#include "platform/platform.h"
#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"

namespace platform::ui_thread {
void bind_to_current_thread();
}

namespace platform {
namespace {
QApplication* g_app = nullptr;
}

void init(int& argc, char** argv) {
    if (g_app) return;
    g_app = new QApplication(argc, argv);
    // Windows own their lifetimes; the last hidden window must not end the toolkit.
    QApplication::setQuitOnLastWindowClosed(false);
    ui_thread::bind_to_current_thread();
    detail::install_message_queue();
    detail::install_window_events();
    detail::install_keyboard_filter();
    detail::install_screen_colormaps();
}

bool initialised() {
    return g_app != nullptr;
}

} // namespace platform

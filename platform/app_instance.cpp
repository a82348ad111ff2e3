// Start-up of the toolkit on the thread that becomes the user-interface thread.
#include <QApplication>
#include <QPalette>

#include "platform/platform.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_records.h"
#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"

namespace platform::ui_thread {
void bind_to_current_thread();
}

namespace platform {
namespace {
QApplication* g_app = nullptr;

// Disabled controls draw their text in the system's grey, as Windows draws every disabled
// control; the toolkit's own grey is too faint to read.
void use_system_disabled_text() {
    const QColor grey = gdi::to_qcolor(GetSysColor(COLOR_GRAYTEXT));
    QPalette palette = QApplication::palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, grey);
    QApplication::setPalette(palette);
}

} // namespace

void init(int& argc, char** argv) {
    if (g_app) return;
    g_app = new QApplication(argc, argv);
    // Windows own their lifetimes; the last hidden window must not end the toolkit.
    QApplication::setQuitOnLastWindowClosed(false);
    use_system_disabled_text();
    ui_thread::bind_to_current_thread();
    detail::install_message_queue();
    detail::install_focus_tracking();
    detail::install_keyboard_filter();
    detail::install_screen_colormaps();
}

bool initialised() {
    return g_app != nullptr;
}

} // namespace platform

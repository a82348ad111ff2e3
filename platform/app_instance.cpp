// Start-up of the toolkit on the thread that becomes the user-interface thread.
#include <QApplication>

#include "platform/platform.h"
#include "platform/win/ui_thread.h"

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
    ui_thread::bind_to_current_thread();
}

bool initialised() {
    return g_app != nullptr;
}

} // namespace platform

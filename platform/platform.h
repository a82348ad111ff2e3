// Layer services with no Win32 counterpart: start-up of the user-interface thread and test seams.
#pragma once

#include <functional>
#include <string>

#include "platform/win/types.h"

namespace platform {

// Makes the calling thread the user-interface thread and starts the toolkit. Call once, first.
void init(int& argc, char** argv);

// True once init has run.
bool initialised();

// What MessageBoxA was asked to show.
struct MessageBoxRequest {
    HWND owner = nullptr;
    std::string caption;
    std::string text;
    UINT type = 0;  // MB_ buttons, icon and default-button bits as passed
};

// Replaces the real message box: the handler's return is MessageBoxA's result. It runs on the
// user-interface thread. An empty handler restores the real box.
void set_message_box_handler(std::function<int(const MessageBoxRequest&)> handler);

// Renders a top-level window with its children (native controls included) to a PNG file,
// offscreen, whether or not it is shown. False for a window that is not top-level or a failed write.
bool render_window_png(HWND top_level, const std::string& path);

} // namespace platform

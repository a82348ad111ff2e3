// Layer services with no Win32 counterpart: start-up of the user-interface thread and test seams.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// What a file dialog (open, save) or the folder browser was asked to show.
struct FileDialogRequest {
    enum class Kind { open, save, folder };
    Kind kind = Kind::open;
    HWND owner = nullptr;
    std::string title;
    std::vector<std::pair<std::string, std::string>> filters;  // display text, patterns ("*.csv;*.txt")
    int filter_index = 0;        // 0-based, into filters
    std::string initial_folder;  // folder browser: the selection its callback set
    std::string initial_name;    // the name or pattern the buffer held
    std::string default_extension;
    DWORD flags = 0;  // OFN_ or BIF_ bits as passed
};

// The user's answer. For the folder browser, an empty path with a display name is a place
// outside the file system.
struct FileDialogAnswer {
    bool accepted = false;
    std::string path;
    std::string display_name;  // folder browser; empty: the last part of the path
    int filter_index = -1;     // the filter chosen, 0-based; -1 keeps the one asked for
};

// Replaces the real file and folder dialogs: the handler answers them on the user-interface
// thread. An empty handler restores the real dialogs.
void set_file_dialog_handler(std::function<FileDialogAnswer(const FileDialogRequest&)> handler);

// What TrackPopupMenu was asked to show; the menu's items are read with the menu calls.
struct PopupMenuRequest {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    int x = 0;  // screen point as passed, before alignment
    int y = 0;
    UINT flags = 0;  // TPM_ bits as passed
};

// Replaces the real popup menu: the handler returns the command chosen, 0 for a dismissed menu.
// It runs on the user-interface thread. An empty handler restores the real menu.
void set_popup_menu_handler(std::function<UINT(const PopupMenuRequest&)> handler);

// Hears every line of text drawn on any device context (TextOut, ExtTextOut and each line of
// DrawText), on the drawing thread, as it is drawn: what a window or a picture says. An empty
// listener stops it.
void set_text_drawn_listener(std::function<void(const std::string& text)> listener);

// Renders a top-level window with its children (native controls included) to a PNG file,
// offscreen, whether or not it is shown. False for a window that is not top-level or a failed write.
bool render_window_png(HWND top_level, const std::string& path);

// Renders the box MessageBoxA shows for this request (caption, text, icon, buttons), made as the
// real box is made and painted offscreen, to a PNG file; a message-box handler can look at what
// the engineer would see. False for a failed write.
bool render_message_box_png(const MessageBoxRequest& request, const std::string& path);

} // namespace platform

// "Add Comment" (dialog 115): the comment on one record of a harmonics run, used by the main
// window's harmonics pane and by the wizard test window.
#pragma once

#include <cstdint>

#include "platform/winapi.h"

struct Comment {
    char text[128];      // at most 127 characters used
    std::int32_t index;  // the record the comment belongs to
};

// lParam: the Comment; 1 after OK with its text replaced, 0 otherwise.
INT_PTR CALLBACK add_comment_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Runs the dialog over owner on text (128 characters) of record n; true after OK.
bool edit_comment(HWND owner, char* text, int n);

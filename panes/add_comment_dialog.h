// The "Add Comment" dialog (115): the comment on one record of a harmonics test, used by the
// harmonics pane and the wizard test window.
#pragma once

#include <cstdint>

#include "app/comment_table.h"
#include "platform/winapi.h"

inline constexpr int ADD_COMMENT_DIALOG = 115;

// What the caller hands over: the existing text (or an empty one) and the record's index.
struct Comment {
    char text[CommentTable::TEXT_SIZE] = {};
    std::int32_t index = 0;
};

// lParam of WM_INITDIALOG is the Comment; ends with 1 after OK (the text replaced), else 0.
INT_PTR CALLBACK add_comment_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Runs the dialog over owner on text (128 characters) of record index; true after OK, with the
// edited text in text.
bool edit_comment(HWND owner, char* text, int index);

// "Add Comment": one line of up to 127 characters on a record of a harmonics run.
#include "panes/harm_pane_comment.h"

#include <cstdio>
#include <cstring>

#include "app/ui_fonts.h"
#include "app/window_utils.h"

namespace {

// Edits a copy of one record's comment in a modal dialog and hands the text back on OK alone.
// edit_comment builds the Comment on its stack and passes its address to the dialog; init keeps
// that pointer in DWLP_USER, where the dialog procedure picks it up for later messages. OK
// overwrites the copy's text and ends with 1, on which edit_comment copies it to the caller.
// Cancel and close end with 0 and leave the caller's text as it was.
constexpr int COMMENT_EDIT = 1071;
constexpr int COMMENT_LABEL = 1072;
constexpr int TEXT_MAX = 127;

bool init(HWND dialog, Comment* comment) {
    for (const int id : {IDOK, IDCANCEL, COMMENT_LABEL, COMMENT_EDIT})
        SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[0]), TRUE);
    if (!comment) {
        MessageBoxA(nullptr, "An error occured while trying to add a comment.", "Error", MB_OK | MB_ICONERROR);
        EndDialog(dialog, 0);
        return false;
    }
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(comment));
    SendDlgItemMessageA(dialog, COMMENT_EDIT, EM_LIMITTEXT, TEXT_MAX, 0);
    char label[32];
    // The index counts from 0 and the label from 1, so index 0 reads "Comment at 1:".
    std::snprintf(label, sizeof label, "Comment at %d:", comment->index + 1);
    SetDlgItemTextA(dialog, COMMENT_LABEL, label);
    if (comment->text[0]) SetDlgItemTextA(dialog, COMMENT_EDIT, comment->text);
    SetFocus(GetDlgItem(dialog, COMMENT_EDIT));
    center_window_on_monitor(dialog, GetParent(dialog));
    return true;
}

} // namespace

INT_PTR CALLBACK add_comment_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* comment = reinterpret_cast<Comment*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        init(dialog, reinterpret_cast<Comment*>(lparam));
        return FALSE;  // the edit has the focus already
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK && comment) {
            GetDlgItemTextA(dialog, COMMENT_EDIT, comment->text, TEXT_MAX + 1);
            EndDialog(dialog, 1);
        } else if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(dialog, 0);
        }
        return TRUE;
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
    }
}

bool edit_comment(HWND owner, char* text, int n) {
    Comment comment{};
    std::snprintf(comment.text, sizeof comment.text, "%s", text);
    comment.index = n;
    if (DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(115), owner, add_comment_dlgproc,
                        reinterpret_cast<LPARAM>(&comment)) != 1)
        return false;
    // Copies all 128 bytes, not just the string, so the caller's buffer must be that large even
    // for a short comment.
    std::memcpy(text, comment.text, sizeof comment.text);
    return true;
}

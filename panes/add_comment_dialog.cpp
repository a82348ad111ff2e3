// The "Add Comment" dialog: one edit of at most 127 characters, labelled with the record's number.
#include "panes/add_comment_dialog.h"

#include <cstdio>

#include "app/ui_fonts.h"
#include "app/window_utils.h"

namespace {

// Edits the comment on one record in a modal dialog. edit_comment fills a local Comment and passes
// its address as the dialog's creation parameter; open_dialog keeps that pointer in s_comment, and
// OK writes the edit back through it. The caller's buffer is rewritten only when the dialog ends
// with 1, so a cancelled edit leaves it as it was.
constexpr int ID_LABEL = -1;
constexpr int ID_TEXT = 1071;
constexpr int TEXT_LIMIT = CommentTable::TEXT_SIZE - 1;

// The record of the open dialog; one such dialog runs at a time.
Comment* s_comment = nullptr;

INT_PTR open_dialog(HWND dialog, Comment* comment) {
    for (const int id : {IDOK, IDCANCEL, ID_LABEL, ID_TEXT})
        SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[0]), FALSE);
    s_comment = comment;
    // Without a record the dialog closes with 0, the same result as a cancel.
    if (!comment) {
        MessageBoxA(nullptr, "An error occured while trying to add a comment.", "Error", MB_OK | MB_ICONERROR);
        EndDialog(dialog, 0);
        return FALSE;
    }
    SendDlgItemMessageA(dialog, ID_TEXT, EM_LIMITTEXT, TEXT_LIMIT, 0);
    char label[32];
    // The index counts from zero and the label from one: index 4 shows as "Comment at 5:".
    std::snprintf(label, sizeof label, "Comment at %d:", comment->index + 1);
    SetDlgItemTextA(dialog, ID_LABEL, label);
    if (comment->text[0] != '\0') SetDlgItemTextA(dialog, ID_TEXT, comment->text);
    SetFocus(GetDlgItem(dialog, ID_TEXT));
    center_window_on_monitor(dialog, GetParent(dialog));
    return FALSE;  // the focus is set
}

void take_text(HWND dialog) {
    char text[CommentTable::TEXT_SIZE] = {};
    GetDlgItemTextA(dialog, ID_TEXT, text, sizeof text);
    std::snprintf(s_comment->text, sizeof s_comment->text, "%s", text);
}

} // namespace

INT_PTR CALLBACK add_comment_dlgproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) return open_dialog(dialog, reinterpret_cast<Comment*>(lparam));
    if (message != WM_COMMAND) return FALSE;
    switch (LOWORD(wparam)) {
    case IDOK:
        if (s_comment) take_text(dialog);
        EndDialog(dialog, 1);
        return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
    }
}

bool edit_comment(HWND owner, char* text, int index) {
    Comment comment{};
    comment.index = index;
    std::snprintf(comment.text, sizeof comment.text, "%s", text);
    if (DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(ADD_COMMENT_DIALOG), owner, add_comment_dlgproc,
                        reinterpret_cast<LPARAM>(&comment)) != 1)
        return false;
    // The bound is TEXT_SIZE whatever text really holds, so the caller's buffer must have at least
    // that many bytes.
    std::snprintf(text, CommentTable::TEXT_SIZE, "%s", comment.text);
    return true;
}

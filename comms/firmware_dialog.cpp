// The "Out of date firmware" dialog: tells the user which version to upgrade to and links to the
// maker's download page. It only informs; identification goes on after it.
#include <string>

#include "app/ui_fonts.h"
#include "comms/comms.h"
#include "comms/firmware_dialog.h"
#include "platform/winapi.h"

namespace {

// Runs a modal dialog whose text and web link are filled in at start-up. firmware_old_dialog hands
// a pointer to its arguments to DialogBoxParamA, and they come back as the lparam of
// WM_INITDIALOG, where init_dialog uses them. Both exported procedures forward to one shared
// handler, which opens the link in the browser or ends the dialog.
constexpr int k_dialog_id = 169;
constexpr int k_icon_id = 170;
constexpr int k_text_id = 171;
constexpr int k_link_id = 172;
constexpr RECT k_link_place{87, 70, 87 + 330, 70 + 15};

// Link notifications carry the address as wide text even in an ANSI program; characters outside
// ASCII become '?' on the way to ShellExecuteA.
std::string narrow(const WCHAR* text) {
    std::string out;
    for (; *text; ++text) out += static_cast<char>(*text < 0x80 ? *text : '?');
    return out;
}

void set_ui_font(HWND control) {
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_fonts[0]), TRUE);
}

void init_dialog(HWND dialog, const FirmwareDialogArgs& args) {
    SetDlgItemTextA(dialog, k_text_id, firmware_old_text(args.analyser, args.version).c_str());
    SendDlgItemMessageA(dialog, k_icon_id, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_WARNING)), 0);
    const std::string markup = std::string("To get the latest firmware visit: <a href=\"") + k_firmware_page_url +
                               "\">Orvanta Resources Page</a>";
    // The link is created here, in client pixels, and must exist before the font loop below, which
    // finds it by its id.
    CreateWindowExA(0, "SysLink", markup.c_str(), WS_CHILD | WS_VISIBLE, k_link_place.left, k_link_place.top,
                    k_link_place.right - k_link_place.left, k_link_place.bottom - k_link_place.top, dialog,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(k_link_id)), GetModuleHandleA(nullptr), nullptr);
    for (int id : {k_link_id, IDOK, k_text_id, k_icon_id}) set_ui_font(GetDlgItem(dialog, id));
}

INT_PTR firmware_old_dlgproc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
    case WM_INITDIALOG:
        init_dialog(dialog, *reinterpret_cast<const FirmwareDialogArgs*>(lparam));
        return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        // The id and code are checked before lparam is read as NMLINK, because other notifications
        // carry other structures. NM_RETURN covers opening the link from the keyboard.
        if (header->idFrom != k_link_id || (header->code != NM_CLICK && header->code != NM_RETURN)) break;
        const auto* link = reinterpret_cast<const NMLINK*>(lparam);
        if (link->item.iLink == 0) {
            ShellExecuteA(nullptr, "open", narrow(link->item.szUrl).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        }
        return TRUE;
    }
    case WM_COMMAND:
        // IDCANCEL also arrives from Escape, so both ways out end the modal loop.
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wparam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

INT_PTR CALLBACK firmware_old_analyser_dlgproc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
    return firmware_old_dlgproc(dialog, msg, wparam, lparam);
}

INT_PTR CALLBACK firmware_old_source_dlgproc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
    return firmware_old_dlgproc(dialog, msg, wparam, lparam);
}

void firmware_old_dialog(HWND owner, bool analyser, const std::string& version) {
    // A local is enough: DialogBoxParamA returns only after the dialog has ended.
    FirmwareDialogArgs args{analyser, version};
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(k_dialog_id), owner,
                    analyser ? firmware_old_analyser_dlgproc : firmware_old_source_dlgproc,
                    reinterpret_cast<LPARAM>(&args));
}

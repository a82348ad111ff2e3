// Styles of the immunity test windows' controls, shared by their control tables.
#pragma once

#include "platform/winapi.h"

namespace immunity_styles {
// Names the style combinations for the window controls; none includes WS_VISIBLE, so a control
// created with one stays hidden until shown.
constexpr DWORD kLabel = WS_CHILD | SS_LEFT;
constexpr DWORD kCentre = WS_CHILD | SS_CENTER;
constexpr DWORD kRight = WS_CHILD | SS_RIGHT;
// SS_CENTERIMAGE centres the text vertically but keeps it to a single line.
constexpr DWORD kIndicator = WS_CHILD | SS_CENTER | SS_CENTERIMAGE;
constexpr DWORD kButton = WS_CHILD | BS_PUSHBUTTON;
constexpr DWORD kPush = WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kGroup = WS_CHILD | BS_GROUPBOX;
constexpr DWORD kText = WS_CHILD | WS_BORDER | WS_TABSTOP | ES_LEFT;
constexpr DWORD kNumber = WS_CHILD | WS_BORDER | WS_TABSTOP | ES_RIGHT;
constexpr DWORD kNotes = WS_CHILD | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_MULTILINE;
// Built from kNotes so both differ only in the enabled state.
constexpr DWORD kNotesDisabled = kNotes | WS_DISABLED;
constexpr DWORD kList = WS_CHILD | WS_TABSTOP | CBS_DROPDOWNLIST;
constexpr DWORD kListDisabled = kList | WS_DISABLED;
}  // namespace immunity_styles

// The wizard's instrument page: what its tests and neighbours use beside the page functions
// that wizard/wizard.h declares.
#pragma once

#include "platform/winapi.h"

// Copies the manual fields into g_analyser_link and checks them; a refusal shows its box.
bool analyser_panel_read(HWND hwnd);
// Inserts the five device-list columns.
void analyser_list_columns(HWND list);

// Control ids of the page.
enum AnalyserPageControl {
    ANALYSER_PAGE_TITLE = 17200,
    ANALYSER_MODE_GROUP = 17201,
    ANALYSER_AUTO_DETECT = 17202,
    ANALYSER_MANUAL = 17203,
    ANALYSER_SETTINGS_GROUP = 17204,
    ANALYSER_HEADING = 17205,
    ANALYSER_DEVICE_LIST = 17206,
    ANALYSER_INTERFACE_LABEL = 17207,
    ANALYSER_ADDRESS_LABEL = 17208,
    ANALYSER_BAUD_LABEL = 17209,
    ANALYSER_INTERFACE = 17210,
    ANALYSER_COM_PORT = 17211,
    ANALYSER_BAUD = 17212,
    ANALYSER_IP_ADDRESS = 17213,
    ANALYSER_SEARCH = 17214,
    ANALYSER_CONNECT = 17215,
    ANALYSER_BACK = 17216,
    ANALYSER_SAVE_DEFAULT = 17217,
    ANALYSER_TEST_CONNECTION = 17218,
    ANALYSER_REFRESH = 17219,
};

// Posted by the one-shot timer to re-arm Refresh.
inline constexpr UINT kAnalyserRefreshRearm = 40033;
// How long Refresh stays disabled after a press.
inline constexpr double kRefreshRearmMs = 2000;

// The wizard's AC-source page: what the frame and the tests reach beyond wizard/wizard.h.
#pragma once

#include "platform/winapi.h"

// 0 not chosen, 1 "Auto", 2 "Fixed 50 Hz", 3 "Fixed 60 Hz"; set by the page's manual supply.
extern int g_source_frequency_mode;

// Where the page sends the wizard; wizard_set_step unless a test watches the steps instead.
extern void (*g_source_page_set_step)(int step);

// The page's commands, by control id in the low word of wparam.
void source_page_command(HWND hwnd, WPARAM wparam);
// Copies the connection fields into g_source_link; false (after a box) when one is missing.
bool source_panel_read(HWND hwnd);

// The page's control ids.
enum SourcePageControl {
    SOURCE_PAGE_TITLE = 17300,
    SOURCE_PAGE_SELECTION_GROUP = 17301,
    SOURCE_PAGE_OTHER = 17302,
    SOURCE_PAGE_AC_SOURCE = 17303,
    SOURCE_PAGE_CONNECTION_GROUP = 17304,
    SOURCE_PAGE_INTERFACE_LABEL = 17306,
    SOURCE_PAGE_ADDRESS_LABEL = 17307,
    SOURCE_PAGE_BAUD_LABEL = 17308,
    SOURCE_PAGE_INTERFACE = 17309,
    SOURCE_PAGE_COM_PORT = 17310,
    SOURCE_PAGE_BAUD = 17311,
    SOURCE_PAGE_IP_ADDRESS = 17312,
    SOURCE_PAGE_SEARCH = 17313,
    SOURCE_PAGE_GO_ON = 17314,
    SOURCE_PAGE_BACK = 17315,
    SOURCE_PAGE_SAVE_DEFAULT = 17316,
    SOURCE_PAGE_TEST_CONNECTION = 17317,
    SOURCE_PAGE_RANGE_GROUP = 17319,
    SOURCE_PAGE_RANGE_LABEL = 17320,
    SOURCE_PAGE_VOLTAGE_RANGE = 17321,
    SOURCE_PAGE_FREQUENCY_LABEL = 17322,
    SOURCE_PAGE_FREQUENCY_MODE = 17323,
};

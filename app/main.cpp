// Process entry of Caldrix.
#include <string>

#include "app/startup.h"
#include "comms/comms_ui.h"
#include "platform/winapi.h"

int main(int argc, char** argv) {
    platform::init(argc, argv);
    set_comms_ui(comms_window_ui());
    // The rest of the command line, as one text: a path with blanks arrives whole either way.
    std::string command_line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) command_line += ' ';
        command_line += argv[i];
    }
    return win_main(GetModuleHandleA(nullptr), nullptr, command_line.data(), SW_SHOWNORMAL);
}

// The accelerator resources of the program.
#include "platform/win/accelerator_resources.h"

namespace platform::detail {

const std::vector<ACCEL>* accelerator_resource(WORD id) {
    // Table 100: Tab gives command 134, Shift+Tab command 135 (the focus movers).
    static const std::vector<ACCEL> focus_keys = {
        {FVIRTKEY, VK_TAB, 134},
        {FVIRTKEY | FSHIFT, VK_TAB, 135},
    };
    switch (id) {
    case 100: return &focus_keys;
    default: return nullptr;
    }
}

} // namespace platform::detail

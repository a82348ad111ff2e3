// The system control classes the layer provides, registered by group.
#include "platform/win/system_class.h"

namespace platform::detail {

// Buttons, statics, edits, combo and list boxes, scroll bars, progress bars, up-down controls.
void register_basic_controls();
// List views, IP address controls, tooltips and links.
void register_common_controls();

void register_system_classes() {
    register_basic_controls();
    register_common_controls();
}

} // namespace platform::detail

// The system control classes the layer provides: each control's file adds its registration here.
#include "platform/win/system_class.h"

namespace platform::detail {

void register_system_classes() {
}

} // namespace platform::detail

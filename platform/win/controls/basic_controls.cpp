// Registration of the basic control classes (buttons, statics, edits, combo and list boxes, scroll
// bars, progress bars, up-down controls); each class's file provides its SystemClass.
#include "platform/win/system_class.h"

namespace platform::detail {

void register_basic_controls() {
}

} // namespace platform::detail

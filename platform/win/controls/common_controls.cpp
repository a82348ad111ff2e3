// Registration of the common control classes (list views, IP address controls, tooltips, links);
// each class's file provides its SystemClass.
#include "platform/win/system_class.h"

namespace platform::detail {

void register_common_controls() {
}

} // namespace platform::detail

// Registration of the common control classes (list views, IP address controls, tooltips, links);
// each class's file provides its SystemClass.
#include "platform/win/controls_common.h"
#include "platform/win/system_class.h"

namespace platform::detail {

SystemClass listview_class();
SystemClass ipaddress_class();
SystemClass tooltip_class();
SystemClass syslink_class();

void register_common_controls() {
    register_system_class(listview_class());
    register_system_class(ipaddress_class());
    register_system_class(tooltip_class());
    register_system_class(syslink_class());
}

} // namespace platform::detail

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
    return icc && icc->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

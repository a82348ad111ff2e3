// Registration of the basic control classes (buttons, statics, edits, combo and list boxes, scroll
// bars, progress bars, up-down controls); each class's file provides its SystemClass.
#include "platform/win/system_class.h"

namespace platform::detail {

SystemClass button_class();
SystemClass static_class();
SystemClass edit_class();
SystemClass combobox_class();
SystemClass listbox_class();
SystemClass scrollbar_class();
SystemClass progress_class();
SystemClass updown_class();

void register_basic_controls() {
    register_system_class(button_class());
    register_system_class(static_class());
    register_system_class(edit_class());
    register_system_class(combobox_class());
    register_system_class(listbox_class());
    register_system_class(scrollbar_class());
    register_system_class(progress_class());
    register_system_class(updown_class());
}

} // namespace platform::detail

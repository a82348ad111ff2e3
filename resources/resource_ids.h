// Ids of the program's resources: what each one is and who asks for it.
// The files behind them are listed in resource_files.cpp; the tables in dialog_templates.cpp,
// menus.cpp and accelerators.cpp.
#pragma once

namespace resources::ids {

// Icons (IMAGE_ICON), drawn at 16 x 16 and 32 x 32; the application and About icons also at 48.
inline constexpr int icon_app_small = 98;         // small class icon of the top-level windows
inline constexpr int icon_app = 99;               // large class icon of the top-level windows
inline constexpr int icon_support = 118;          // Welcome page support link
inline constexpr int icon_refresh = 128;          // Refresh on the instrument page
inline constexpr int icon_print_screen = 159;     // Print Screen of the test windows
inline constexpr int icon_new_config = 160;       // "New Configuration"
inline constexpr int icon_load_config = 161;      // "Load Configuration"
inline constexpr int icon_save_config = 164;      // "Save Configuration"
inline constexpr int icon_info = 165;             // the "i" hint icons
inline constexpr int icon_web_site = 166;         // Welcome page web site link
inline constexpr int icon_replay = 167;           // replay button, stopped
inline constexpr int icon_replay_stop = 168;      // replay button, running
inline constexpr int icon_load_test_data = 173;   // "Load Test Data"
inline constexpr int icon_comms_log = 174;        // communications log switch
inline constexpr int icon_source_off = 208;       // "SHUTDOWN SOURCE"
inline constexpr int icon_about = 1065;           // About dialog

// Bitmaps (IMAGE_BITMAP), 24 bits per pixel.
inline constexpr int bitmap_logo_button = 112;    // 180 x 21, maker's logo button of the main window
inline constexpr int bitmap_comment_marker = 116; // 24 x 24, comment marker of the harmonics pane
inline constexpr int bitmap_logo = 132;           // 64 x 64, maker's logo written to zor_logo.bmp
// Step bar pictures, 95 x 95 (the buttons are 99 x 99 with a border).
inline constexpr int bitmap_step_setup = 119;
inline constexpr int bitmap_step_instrument = 120;
inline constexpr int bitmap_step_source = 121;
inline constexpr int bitmap_step_welcome = 122;
inline constexpr int bitmap_step_instrument_linked = 124;  // animation frame
inline constexpr int bitmap_step_instrument_idle = 125;    // animation frame
inline constexpr int bitmap_step_eut = 133;
inline constexpr int bitmap_step_harmonics = 139;
inline constexpr int bitmap_step_flicker = 140;
inline constexpr int bitmap_step_harmonics_frame_first = 141;  // 141 to 143
inline constexpr int bitmap_step_flicker_frame_first = 144;    // 144 to 146
inline constexpr int bitmap_step_source_frame_first = 147;     // 147 to 158, one cycle
inline constexpr int bitmap_step_eut_hover = 162;
inline constexpr int bitmap_step_welcome_hover = 163;

// Accelerators and menus.
inline constexpr int accelerators_main = 100;
inline constexpr int menu_main = 101;

// Font resource, type "BINARY": registered as "Industry-Medium".
inline constexpr int font_industry = 203;

// WAVE sounds.
inline constexpr int sound_event_start = 175;
inline constexpr int sound_event_end = 176;
inline constexpr int sound_test_end = 216;
inline constexpr int sound_sequence_change = 217;
inline constexpr int sound_configuration_change = 218;
inline constexpr int sound_all_done = 219;

} // namespace resources::ids

// The settings INI path, kept by the shell's settings loader.
#pragma once

extern char g_settings_ini_path[260];

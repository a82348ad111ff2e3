// Stand-in procedures for window classes whose subsystems have not landed yet. Each only
// gives the default behaviour; the subsystem named beside it replaces it with the real one.
#include "app/window_procs.h"

#define DEFAULT_ONLY_WNDPROC(name)                                                  \
    LRESULT CALLBACK name(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) { \
        return DefWindowProcA(hwnd, message, wparam, lparam);                       \
    }


// Saved set-ups of the harmonics and flicker panes.
#include "panes/saved_setups.h"

#include "app/neighbour_services.h"

INT_PTR harm_setup_run(HWND) {
    report_missing_service("harm_setup_run", "the Harmonics Setup dialog");
    return 0;
}

// Control tables of the immunity, fluctuation, flicker simulation, inrush evaluation
// and impedance windows.
#include "app/window_records.h"

// Designed with the windows' own subsystems; empty records of the right count until then.

// Stand-in until the wizard frame lands: shows nothing and handles nothing.
#include "wizard/wizard.h"

int g_wizard_step = 0;
int g_wizard_last_step = 0;
bool g_wizard_source_step_reached = false;

void wizard_set_step(int step) {
    OutputDebugStringA("wizard_set_step: the wizard frame is not built yet\n");
    if (step >= 0) g_wizard_step = step;
    g_wizard_last_step = g_wizard_step;
}

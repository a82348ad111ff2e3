// Hint texts of the Test Setup page: class radios, settling time, Ztest and the range and
// multi-part hint icons.
#pragma once

#include "app/ui_tables/ui_text_entry.h"

inline constexpr UiTextEntry k_ui_texts_setupview[] = {
    {1246, "Settling time is the time between the software attempting to turn on the source and the test beginning.\r\n\r\nSection 6.3.3.3 states that\r\n\"When a piece of equipment is brought into operation or is taken out of operation, manually or automatically, harmonic currents and power are not taken into account for the first 10 s following the switching event.\"\r\n\r\nIf you specify a settling time of less than 10 seconds you are accepting responsibility for waiting for the correct period to elapse before starting the test"},
    {1430, "C-Dimmer is for incandescent lighting equipment with built-in dimmers >25W"},
    {1433, "C-THD is for discharge lighting equipment >=5W and <=25W"},
    {1589, "Ztest must be chosen so that the relative voltage change DeltaU it causes lies within 2% to 9% of the supply voltage, and the ratio Xtest/Rtest of its inductive to resistive components lies within 0.5 to 0.75."},
    {1590, "Ztest must be chosen so that the relative voltage change DeltaU it causes lies within 3% to 5% of the supply voltage, and the ratio Xtest/Rtest of its inductive to resistive components lies within 0.5 to 0.75."},
    {1816, "The default current ranges are based on the IEC61000-3-2 limits: up to 16Arms with a crest factor of up to 1.875."},
    {1817, "The default current ranges are based on the IEC61000-3-12 limits: up to 32Arms with a crest factor of up to 4."},
    {1818, "A multi-part test runs 3 or 4 parts one after another (for example at maximum, 50% and minimum input) and counts them as one harmonic test."},
};

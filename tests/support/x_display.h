// A test run again on a private X display: what only a real display shows (the X windows the
// toolkit makes, their colormaps, the pixels a screen capture reads) is seen in a child process of
// the test binary that runs just that test with the toolkit's X platform, on an Xvfb of its own.
#pragma once

#include <QImage>

#include <string>

class QWindow;

namespace x_display {

// True in the child process run_current_test_on_x starts.
bool in_child();

struct ChildRun {
    bool display_started = false;  // false: no Xvfb on this machine, nothing was run
    int exit_code = -1;            // the child's, -1 when it did not end by itself in time
    std::string output;            // what the child printed
};

// Starts a private X display and this binary again with only the running test, on that display;
// waits for the child (two minutes at most) and ends the display.
ChildRun run_current_test_on_x();

// The screen rectangle of a shown window read as a capture that honours colormaps reads it (xwd
// and the readers built like it): from the lowest window of its visual and colormap that holds
// all of it, the screen's root when that has them. A null image off an X display.
QImage read_as_colormap_capture(QWindow* window);

} // namespace x_display

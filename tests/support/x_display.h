// A test run again on a private X display: what only a real display shows (the X windows the
// toolkit makes, their colormaps, the pixels a screen capture reads) is seen in a child process of
// the test binary that runs just that test with the toolkit's X platform, on an Xvfb of its own.
#pragma once

#include <QImage>


class QWindow;

namespace x_display {

// First thing in a test: false in the test's own run, which has then run the test again in a child
// on a private X display and checked that run (skipped when the machine has no Xvfb); true in the
// child, which goes on with the test's body.
bool in_run_on_display();

// The screen rectangle of a shown window read as a capture that honours colormaps reads it (xwd
// and the readers built like it): from the lowest window of its visual and colormap that holds
// all of it, the screen's root when that has them. A null image off an X display.
QImage read_as_colormap_capture(QWindow* window);

} // namespace x_display

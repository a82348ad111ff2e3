// The AC source watched during a dips or DC dips run through the one module that decides that
// its link is gone.
#include "immunity/dips_source_watch.h"

#include <cstdint>

#include "app/timer_services.h"
#include "comms/comms.h"
#include "comms/source_check.h"

namespace dips_source_watch {

namespace {

// When the source last answered, or a check was last asked for (program ms).
std::uint64_t g_heard_ms = 0;

}  // namespace

bool exchange(const std::function<void()>& sends) {
    // A refused connection leaves no send to fail: the source is gone all the same.
    if (comms_open_close(LINK_OPEN_NO_RESYNC, &g_source_link) != 0) {
        source_mark_lost();
    } else {
        sends();
        // Nothing the run sends is answered: only a question tells that the commands arrived.
        if (!source_lost()) source_check();
    }
    comms_open_close(LINK_CLOSE, &g_source_link);
    if (source_lost()) return false;
    g_heard_ms = clock_ms();
    return true;
}

bool check_due() {
    const std::uint64_t now = clock_ms();
    if (static_cast<double>(now - g_heard_ms) < kSourceCheckIntervalMs) return false;
    g_heard_ms = now;
    return true;
}

}  // namespace dips_source_watch

// Whether the AC source is still there during a voltage dips or DC dips run, whose link is open
// only around each group of commands: one question after each group, and one at intervals during
// the holds in which nothing is sent.
#pragma once

#include <functional>

namespace dips_source_watch {

// Opens the link, makes the sends, asks the source once and closes the link; false once the
// source is gone (the link refused or closed, a send failed, no reply or one it never gives).
bool exchange(const std::function<void()>& sends);
// During a hold: true once the source has not been heard from for the check interval; each true
// starts the interval again, so a check is asked for once per interval.
bool check_due();

}  // namespace dips_source_watch

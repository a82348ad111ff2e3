// Flicker readings computed ahead on a private rig and session, window by window as the
// analyser measures them.
#include "sim/measure/prediction.h"

#include "sim/measure/session.h"

namespace sim::measure {

namespace {
// A Pst period longer than any prediction: the readings hold for the one running period.
constexpr double long_period_seconds = 3600.0;
}  // namespace

namespace {

// A private run on the mains for `seconds`; `take` reads its result.
template <typename Take>
std::vector<double> run_ahead(const eut::Description& eut, const lab::Mains& mains, double seconds, int phases,
                              Take take) {
    lab::Rig rig(eut, [mains](int p) { return mains.phase(p); });
    Session session(rig);
    const SteadyClock::time_point start{};
    const Lamp lamp = mains.frequency > 55.0 ? Lamp::v120_60hz : Lamp::v230_50hz;
    session.start(start, phases, long_period_seconds, lamp);
    const auto end = start + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
    session.advance(end);
    return take(session);
}

}  // namespace

std::vector<double> predicted_flicker_readings(const eut::Description& eut, const lab::Mains& mains, double seconds,
                                               int phases, int phase) {
    return run_ahead(eut, mains, seconds, phases, [phase](const Session& s) { return s.flicker_readings(phase); });
}

std::vector<double> predicted_inrush_readings(const eut::Description& eut, const lab::Mains& mains, double seconds,
                                              int phases, int phase) {
    return run_ahead(eut, mains, seconds, phases, [phase](const Session& s) { return s.inrush_readings(phase); });
}

}  // namespace sim::measure

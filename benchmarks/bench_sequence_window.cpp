// The bench's cost per 200 ms window while a source plays a sequence: the source's output
// sampled per step, the lab (reference impedance, EUT), the analyser's window and flickermeter,
// and the output record of the steps that began. Goal: under 2 ms a window on one core.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/lab.h"
#include "sim/measure/session.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
    const char* name;
    const char* source;
    int phases;
    std::vector<std::string> commands;
};

std::vector<std::string> flicker_table(int per_minute, double percent) {
    std::vector<std::string> out = {"sequen,clear", "sequen,repeat"};
    const double length = 6000.0 / per_minute;
    for (int i = 0; i < 2 * per_minute; ++i) {
        int hp = static_cast<int>(static_cast<long>((i + 1) * length) - static_cast<long>(i * length));
        char line[96];
        std::snprintf(line, sizeof line, "sequen,%d,%0.3f,50.000,%d", i + 1,
                      230.0 * (1.0 + (i % 2 ? -1.0 : 1.0) * percent / 200.0), hp);
        out.push_back(line);
    }
    out.push_back("sequence,start");
    return out;
}

}  // namespace

int main() {
    std::vector<Case> cases = {
        {"steady sine, 1 phase", "TQA06", 1, {}},
        {"1620 changes/min repeat table, 1 phase", "TQA06", 1, flicker_table(1620, 0.407)},
        {"dip table in a loop, 3 phases", "TQA30", 3,
         {"wiring,3phase", "config,119,0", "sequen,clear", "sequen,repeat", "sequen,1,230.000,50.000,2,0,step",
          "sequen,2,92.000,50.000,10,0,step", "sequen,3,230.000,50.000,2,0,step", "sequen,event,PH1,0.000,90.000",
          "sequence,start"}},
        {"harmonic order 5 at 9 %, 1 phase", "TQA06", 1,
         {"mode,harm", "harmse,5,9.00,180.00", "harmse,start"}},
    };
    constexpr int windows = 300;  // one minute of measuring
    std::printf("%-52s %12s %12s\n", "source output", "ms/window", "records");
    for (const auto& c : cases) {
        sim::Scenario scenario = sim::Scenario::with_devices({"LMQ5531", c.source});
        sim::Lab lab(scenario);
        auto& source = lab.device(1);
        auto t0 = Clock::now();
        auto send = [&](const std::string& text) { source.handle(sim::parse_command(text), t0); };
        send("output,on");
        for (const auto& command : c.commands) send(command);
        sim::measure::Session session(lab.rig());
        session.start(t0, c.phases, 600.0, sim::measure::Lamp::v230_50hz);
        std::vector<sim::Device::Applied> applied;
        std::size_t records = 0;
        auto begin = Clock::now();
        for (int k = 1; k <= windows; ++k) {
            auto until = t0 + sim::measure::window_length * k;
            session.advance(until);
            applied.clear();
            source.take_applied(until, applied);
            records += applied.size();
        }
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count() / windows;
        std::printf("%-52s %12.3f %12zu\n", c.name, ms, records);
    }
    return 0;
}

// The virtual lab: the devices a scenario asks for.
#include "sim/lab.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "sim/lmq55/analyser.h"
#include "sim/pacific/source.h"
#include "sim/tqa/source.h"

namespace sim {

namespace {
constexpr double max_source_volts = 1000.0;
constexpr double min_source_hz = 1.0;
constexpr double max_source_hz = 1000.0;
}  // namespace

std::unique_ptr<Device> make_device(const DeviceEntry& entry) {
    if (const auto* p = lmq55::find_personality(entry.personality)) return std::make_unique<lmq55::Analyser>(*p, entry);
    if (const auto* p = tqa::find_personality(entry.personality)) return std::make_unique<tqa::Source>(*p, entry);
    if (pacific::is_personality(entry.personality)) return std::make_unique<pacific::Source>(entry);
    throw std::invalid_argument("unknown device \"" + entry.personality + "\"");
}

bool is_known_personality(std::string_view name) {
    return lmq55::find_personality(name) || tqa::find_personality(name) || pacific::is_personality(name);
}

// A TQA source's output as it plays: sequences, DC, ripple, injected content.
class Lab::TqaOutput final : public lab::SourceOutput {
public:
    explicit TqaOutput(const tqa::Source& source) : source_(source) {}
    lab::Supply supply_at(int phase, TimePoint t) const override {
        const DeviceState& s = source_.state();
        const auto& play = source_.playback();
        lab::Supply supply;
        supply.on = s.output_on;
        // The EUT is rated at the programmed level; what plays reaches it through fill().
        supply.volts = std::isfinite(s.amplitude[phase]) ? std::clamp(std::abs(s.amplitude[phase]), 0.0, max_source_volts) : 0.0;
        supply.frequency = std::clamp(play.frequency_now(t), min_source_hz, max_source_hz);
        supply.angle_deg = play.angle_now(phase, t);
        return supply;
    }
    void fill(int phase, TimePoint t, double dt, std::size_t n, double* out) const override {
        source_.playback().fill(phase, t, dt, n, out);
    }

private:
    const tqa::Source& source_;
};

Lab::~Lab() = default;

// The source drives the lab unless the scenario asks for the mains; the analysers measure it.
Lab::Lab(const Scenario& scenario) : supply_(scenario.supply) {
    for (const auto& entry : scenario.devices) {
        devices_.push_back(make_device(entry));
        bool is_source = tqa::find_personality(entry.personality) || pacific::is_personality(entry.personality);
        if (is_source && !source_) source_ = devices_.back().get();
    }
    rig_ = std::make_unique<lab::Rig>(scenario.eut, [this](int phase) { return supply_of(phase); });
    if (const auto* tqa = dynamic_cast<const tqa::Source*>(source_); tqa && !supply_.mains) {
        output_ = std::make_unique<TqaOutput>(*tqa);
        rig_->set_output(output_.get());
    }
    for (auto& device : devices_)
        if (auto* analyser = dynamic_cast<lmq55::Analyser*>(device.get())) analyser->attach(rig_.get());
}

lab::Supply Lab::supply_of(int phase) const {
    if (supply_.mains || !source_) return supply_.mains_model.phase(phase);
    const DeviceState& s = source_->state();
    lab::Supply supply;
    // Whatever the source was told, the lab runs on numbers it can compute with.
    auto sane = [](double v, double low, double high, double otherwise) {
        return std::isfinite(v) && v >= low && v <= high ? v : otherwise;
    };
    supply.on = s.output_on;
    supply.volts = sane(s.amplitude[phase], 0.0, max_source_volts, 0.0);
    supply.frequency = sane(s.frequency, min_source_hz, max_source_hz, 50.0);
    supply.angle_deg = -sane(s.offset[phase], -360.0, 360.0, 0.0);
    return supply;
}

}  // namespace sim

// The virtual lab: the devices a scenario asks for.
#include "sim/lab.h"

#include <stdexcept>

#include "sim/lmq55/analyser.h"
#include "sim/pacific/source.h"
#include "sim/tqa/source.h"

namespace sim {

std::unique_ptr<Device> make_device(const DeviceEntry& entry) {
    if (const auto* p = lmq55::find_personality(entry.personality)) return std::make_unique<lmq55::Analyser>(*p, entry);
    if (const auto* p = tqa::find_personality(entry.personality)) return std::make_unique<tqa::Source>(*p, entry);
    if (pacific::is_personality(entry.personality)) return std::make_unique<pacific::Source>(entry);
    throw std::invalid_argument("unknown device \"" + entry.personality + "\"");
}

bool is_known_personality(std::string_view name) {
    return lmq55::find_personality(name) || tqa::find_personality(name) || pacific::is_personality(name);
}

// The source drives the lab unless the scenario asks for the mains; the analysers measure it.
Lab::Lab(const Scenario& scenario) : supply_(scenario.supply) {
    for (const auto& entry : scenario.devices) {
        devices_.push_back(make_device(entry));
        bool is_source = tqa::find_personality(entry.personality) || pacific::is_personality(entry.personality);
        if (is_source && !source_) source_ = devices_.back().get();
    }
    rig_ = std::make_unique<lab::Rig>(scenario.eut, [this](int phase) { return supply_of(phase); });
    for (auto& device : devices_)
        if (auto* analyser = dynamic_cast<lmq55::Analyser*>(device.get())) analyser->attach(rig_.get());
}

lab::Supply Lab::supply_of(int phase) const {
    if (supply_.mains || !source_) return supply_.mains_model.phase(phase);
    const DeviceState& s = source_->state();
    lab::Supply supply;
    supply.on = s.output_on;
    supply.volts = s.amplitude[phase];
    supply.frequency = s.frequency;
    supply.angle_deg = -s.offset[phase];
    return supply;
}

}  // namespace sim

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

Lab::Lab(const Scenario& scenario) {
    for (const auto& entry : scenario.devices) devices_.push_back(make_device(entry));
}

}  // namespace sim

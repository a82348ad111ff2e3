// The virtual lab: the devices a scenario asks for.
#pragma once

#include <memory>
#include <vector>

#include "sim/device.h"
#include "sim/lab/rig.h"

namespace sim {

bool is_known_personality(std::string_view name);

class Lab {
public:
    explicit Lab(const Scenario& scenario);  // throws std::invalid_argument for an unknown device
    ~Lab();

    std::size_t size() const { return devices_.size(); }
    Device& device(std::size_t i) { return *devices_.at(i); }
    const Device& device(std::size_t i) const { return *devices_.at(i); }

    lab::Rig& rig() { return *rig_; }

private:
    lab::Supply supply_of(int phase) const;
    class TqaOutput;

    std::vector<std::unique_ptr<Device>> devices_;
    SupplyChoice supply_;
    const Device* source_ = nullptr;
    std::unique_ptr<lab::Rig> rig_;
    std::unique_ptr<lab::SourceOutput> output_;
};

}  // namespace sim

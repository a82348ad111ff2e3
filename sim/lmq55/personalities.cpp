// The analysers the bench can play, as they identify themselves.
#include "sim/framing.h"
#include "sim/lmq55/analyser.h"

namespace sim::lmq55 {

namespace {

constexpr Personality personalities[] = {
    {"LMQ5511", "LMQ5511", "5511-20417", 0},
    {"LMQ5521", "LMQ5521", "5521-20533", 0},
    {"LMQ5531", "LMQ5531", "5531-20611", 0},
    // The F2 variant measures one phase more than its digit says.
    {"LMQ5511-F2", "LMQ5511-F2", "5512-20702", 0},
};

}  // namespace

const Personality* find_personality(std::string_view name) {
    for (const auto& p : personalities)
        if (equals_no_case(p.name, name)) return &p;
    return nullptr;
}

}  // namespace sim::lmq55

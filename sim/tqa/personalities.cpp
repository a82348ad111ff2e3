// The TQA sources the bench can play, as they identify themselves.
#include "sim/framing.h"
#include "sim/tqa/source.h"

namespace sim::tqa {

namespace {

constexpr Personality personalities[] = {
    {"TQA02", "63W-30218", 1},
    {"TQA03", "63W-30342", 1},
    {"TQA06", "63W-30655", 1},
    {"TQA18", "63W-41807", 3},
    {"TQA30", "63W-43011", 3},
    {"TQA67", "63W-46703", 3},
    {"TQA100", "63W-48301", 3},
};

}  // namespace

const Personality* find_personality(std::string_view name) {
    for (const auto& p : personalities)
        if (equals_no_case(p.name, name)) return &p;
    return nullptr;
}

}  // namespace sim::tqa

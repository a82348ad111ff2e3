// Stand-ins for the report generators of subsystems not built yet: each says which report is
// missing, on the debugger output and as the export's failure, and produces nothing.
#include <string>

#include "export/export_outcome.h"
#include "export/report_generators.h"

namespace {

void missing(const char* report) {
    const std::string line = std::string(report) + " is not built yet";
    OutputDebugStringA((line + "\n").c_str());
    export_outcome_fail(line);
}

} // namespace


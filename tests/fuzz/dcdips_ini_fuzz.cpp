// Feeds arbitrary DCDips.ini files to the saved set-up reader. A set-up it loads must hold only
// what the Setup page lets the engineer type, and must give the source's lines and the pages'
// texts; one it refuses must say why and leave the set-up as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "immunity/dcdips_setup.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz_support::check;

void read_and_use(const std::string& name) {
    DcDipsSetup setup;
    setup.dc_voltage = 7.0;
    setup.rows.assign(3, dcdips_default_row());
    std::string refusal;
    if (!dcdips_ini_read_named(name, setup, refusal)) {
        check(!refusal.empty() && setup.dc_voltage == 7.0 && setup.rows.size() == 3);
        return;
    }
    check(setup.dc_voltage >= 0.0 && setup.dc_voltage <= DCDIPS_SOURCE_LIMIT_V);
    check(setup.rows.size() <= DCDIPS_MAX_ROWS);
    for (const DcDipRow& row : setup.rows) {
        check(row.dip_type >= DCDIP_DIP && row.dip_type <= DCDIP_VARIATION);
        check(dcdips_within(dcdips_level_limit(row.dip_type), row.dip_level * 100.0));
        check(dcdips_within(DCDIPS_HIGH_LIMIT, row.high_level * 100.0));
        check(row.duration_ms <= DCDIPS_DURATION_LIMIT.high * 1000.0);
        dcdips_program_lines(setup.dc_voltage, row);
        dcdips_schedule_line(row);
        dcdips_row_description(row);
    }
    DcDipsRefusal check_refusal;
    char voltage[64];
    std::snprintf(voltage, sizeof voltage, "%0.2f", setup.dc_voltage);
    dcdips_check(setup, voltage, check_refusal);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::each_entry("DCDips.ini", data, size, dcdips_setup_names, read_and_use);
    return 0;
}

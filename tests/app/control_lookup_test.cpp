// Finding controls by id: each id range searches only its own table.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/window_records.h"

namespace {

HWND fake_handle(int n) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10000 + n));
}

// Puts an id and a handle into a record for one test and puts the record back afterwards.
class RecordPatch {
public:
    RecordPatch(WindowRecord* record, int id, HWND hwnd) : record_(record), saved_(*record) {
        record->id = id;
        record->hwnd = hwnd;
    }
    ~RecordPatch() { *record_ = saved_; }

private:
    WindowRecord* record_;
    WindowRecord saved_;
};

struct RangeCase {
    int first;
    int last;
    WindowRecord* table;
};

const RangeCase kRanges[] = {
    {11000, 11003, g_main_controls},           {17600, 17654, g_wizard_test_controls},
    {17900, 17920, g_inrush_controls},         {18000, 18016, g_waveform_controls},
    {17700, 17715, g_test_harm_group_controls}, {17716, 17722, g_test_flicker_group_controls},
    {17000, 17007, g_step_bar_controls},       {17100, 17115, g_welcome_controls},
    {17200, 17219, g_instrument_page_controls}, {17300, 17323, g_source_page_controls},
    {17400, 17548, g_test_setup_controls},     {17800, 17829, g_eut_controls},
    {12009, 12023, g_config_pane_controls},    {13000, 13016, g_flicker_view_controls},
    {14000, 14004, g_pst_selector_controls},   {15000, 15013, g_harm_view_controls},
    {16000, 16017, g_harm_range_controls},     {18100, 18304, g_dips_controls},
    {18400, 18608, g_dcdips_controls},         {18700, 18970, g_ih_controls},
    {19000, 19018, g_flicker_sim_controls},    {19100, 19123, g_inrush_eval_controls},
    {19200, 19226, g_imped_controls},          {19300, 19345, g_dcripple_controls},
    {19400, 19472, g_vfluct_controls},         {19500, 19564, g_fvar_controls},
};

} // namespace

TEST(ControlLookup, BothEndsOfEveryRangeSearchTheirOwnTable) {
    int n = 0;
    for (const RangeCase& range : kRanges) {
        for (int id : {range.first, range.last}) {
            SCOPED_TRACE(id);
            RecordPatch patch(&range.table[0], id, fake_handle(++n));
            EXPECT_EQ(ui_find_control(id), fake_handle(n));
        }
    }
}

TEST(ControlLookup, AControlInAnotherTableIsNotFound) {
    // 17005 belongs to the step bar: the Welcome page's table is never searched for it.
    RecordPatch misplaced(&g_welcome_controls[0], 17005, fake_handle(1));
    EXPECT_EQ(ui_find_control(17005), nullptr);
    // The source qualification controls exist in a table that no range covers.
    RecordPatch unreachable(&g_source_qualification_controls[0], 19600, fake_handle(2));
    EXPECT_EQ(ui_find_control(19600), nullptr);
}

TEST(ControlLookup, IdsOutsideEveryRangeOrWithoutARecordGiveNull) {
    for (int id : {0, -1, 11004, 11500, 12008, 17008, 17655, 19565, 19600, 17007, 17113})
        EXPECT_EQ(ui_find_control(id), nullptr) << id;
}

TEST(ControlLookup, TheFirstRecordWithTheIdWins) {
    RecordPatch first(&g_dips_controls[3], 18200, fake_handle(1));
    RecordPatch second(&g_dips_controls[7], 18200, fake_handle(2));
    EXPECT_EQ(ui_find_control(18200), fake_handle(1));
}

TEST(ControlLookup, AControlNotYetCreatedGivesNull) {
    // "HIDE SETTINGS" is a design record of the main window with no window until it is built.
    ASSERT_EQ(g_main_controls[7].id, 11002);
    // As before the main window is built, whether or not a test before has built it.
    RecordPatch not_built(&g_main_controls[7], 11002, nullptr);
    EXPECT_EQ(ui_find_control(11002), nullptr);
    RecordPatch created(&g_main_controls[7], 11002, fake_handle(1));
    EXPECT_EQ(ui_find_control(11002), fake_handle(1));
}

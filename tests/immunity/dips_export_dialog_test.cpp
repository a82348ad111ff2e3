// The immunity windows' Export dialog driven in its modal loop: what OK writes is what the
// location field shows.
#include <gtest/gtest.h>

#include "immunity/dips_window.h"
#include "tests/testrun/export_location_checks.h"
#include "wizard/test_kinds.h"
#include "wizard/test_settings.h"

namespace {

class ImmunityExportDialog : public ::testing::Test {
protected:
    void SetUp() override {
        saved_kind_ = g_test_kind;
        g_test_kind = KIND_DIPS_2020;  // offers every kind of file
    }
    void TearDown() override { g_test_kind = saved_kind_; }

private:
    int saved_kind_ = 0;
};

TEST_F(ImmunityExportDialog, OkWritesNoFileTheLocationFieldDoesNotShow) {
    export_location::expect_ok_writes_no_file_the_field_does_not_show(IMMUNITY_EXPORT_DIALOG, dips_export_dlgproc);
}

TEST_F(ImmunityExportDialog, AnExcelLocationGivenUpIsShownAsNone) {
    export_location::expect_excel_location_given_up_shown_as_none(IMMUNITY_EXPORT_DIALOG, dips_export_dlgproc);
}

}  // namespace

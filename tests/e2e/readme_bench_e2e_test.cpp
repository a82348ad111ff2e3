// The README's bench, started as scripts/run starts it, answers where the program's pages look
// first on a fresh machine: the AC Source page's first COM port reaches the source, and the
// instrument page lists the analyser, so a newcomer's first walk connects with the choices offered.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/settings.h"
#include "comms/analyser_page.h"
#include "comms/source_page.h"
#include "tests/e2e/wizard_walk.h"
#include "tests/support/bench_program.h"
#include "tests/support/isolation.h"
#include "tests/support/source_tree.h"
#include "wizard/setup_page_controls.h"

namespace {

namespace fs = std::filesystem;

class ReadmeBench : public wizard_walk::DevicesFixture {
protected:
    // Dialog 186, which the source page opens to program the source: its frequency field.
    static constexpr int kSetupFrequency = 1181;

    void SetUp() override {
        DevicesFixture::SetUp();
        // A machine the program has never run on: no settings file, so no stored connection.
        std::filesystem::remove(g_settings_ini_path);
        settings_load();
    }

    void TearDown() override {
        DevicesFixture::TearDown();
        test_isolation::restore_com_dir();
    }

    // The item a drop-down list shows chosen.
    static std::string chosen_text(int id) {
        const LRESULT item = SendMessageA(control(id), CB_GETCURSEL, 0, 0);
        char text[64] = {};
        if (item >= 0) SendMessageA(control(id), CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text));
        return text;
    }

    wizard_walk::ModalDriver driver;
};

TEST_F(ReadmeBench, EachPagesFirstChoiceReachesItsDevice) {
    // In the process's own temporary folder, which goes with it.
    std::string pattern = test_isolation::temp_pattern("readme-bench");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    // scripts/run's own command, so the two cannot part; the bench's discovery port is this
    // process's own, and its addresses count up past any a running bench holds.
    const bench_program::Running bench({std::string(test_support::source_dir()) + "/scripts/demo-bench",
                                        bench_program::path(), (folder / "com").string()});
    ASSERT_GT(bench.child().pid, 0);
    const std::string start = bench_program::start_lines(bench.child());
    ASSERT_NE(start.find("COM folder:"), std::string::npos) << start;
    SCOPED_TRACE(start);
    setenv("CALDRIX_COM_DIR", (folder / "com").c_str(), 1);

    // A flicker test, as the demo EUT is made for, up to the AC-source page.
    wizard_walk::click(WELCOME_NEW_CONFIG);
    wizard_walk::click(17828);
    wizard_walk::choose(SC_CATEGORY_LIST, 2);
    wizard_walk::click(SC_TEST_BUTTON_FIRST);  // IEC 61000-3-3, the latest single-phase edition
    wizard_walk::click(SC_NEXT);
    wizard_walk::type(SC_FLK_PST_MINUTES, "1");
    wizard_walk::type(SC_FLK_PLT_COUNT, "1");
    wizard_walk::click(SC_NEXT);
    ASSERT_EQ(g_wizard_step, WIZARD_STEP_SOURCE);

    // The AC source over what the page offers: nothing chosen but the source itself.
    wizard_walk::click(SOURCE_PAGE_AC_SOURCE);
    EXPECT_EQ(chosen_text(SOURCE_PAGE_INTERFACE), "USB");
    const std::string offered = chosen_text(SOURCE_PAGE_COM_PORT);
    EXPECT_EQ(SendMessageA(control(SOURCE_PAGE_COM_PORT), CB_GETCURSEL, 0, 0), 0) << offered;
    wizard_walk::render("readme_bench_3_source");
    driver.expect(kSetupFrequency, nullptr, IDOK);
    wizard_walk::click(SOURCE_PAGE_GO_ON);
    EXPECT_EQ(g_source_link.connected, 1) << offered;
    EXPECT_EQ(g_source_link.model, MODEL_TQA_THREE_PHASE) << g_source_link.id_reply;
    EXPECT_STREQ(g_source_link.com_port, offered.c_str());
    ASSERT_EQ(g_wizard_step, WIZARD_STEP_INSTRUMENT);

    // The instrument page lists the analyser it found; its first row connects.
    EXPECT_TRUE(SendMessageA(control(ANALYSER_AUTO_DETECT), BM_GETCHECK, 0, 0) == BST_CHECKED);
    ASSERT_GT(SendMessageA(control(ANALYSER_DEVICE_LIST), LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(wizard_walk::list_cell(ANALYSER_DEVICE_LIST, 0, 0), "LMQ5531");
    wizard_walk::choose_row(ANALYSER_DEVICE_LIST, 0);
    wizard_walk::render("readme_bench_4_instrument");
    boxes.clear();
    wizard_walk::click(ANALYSER_CONNECT);
    EXPECT_EQ(g_analyser_link.connected, 1);
    EXPECT_EQ(g_analyser_link.model, MODEL_LMQ55);
    EXPECT_TRUE(IsWindowVisible(ui_wizard_test_window()));
    SendMessageA(ui_wizard_test_window(), WM_CLOSE, 0, 0);
}

}  // namespace

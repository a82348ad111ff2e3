// The wizard's pages after the Welcome page are made on first use. A page made then must be the
// page start-up used to make: the same controls, texts, fonts, pictures, values and visibility,
// before and after each page is entered. Two processes of this test program start the wizard,
// one making its pages on demand, one making them all with the wizard, and write what they see.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/control_builders.h"
#include "app/ui_fonts.h"
#include "tests/wizard/wizard_fixture.h"
#include "tests/support/isolation.h"

extern char** environ;

namespace {

constexpr const char* kDumpVariable = "CALDRIX_WIZARD_PAGES_DUMP";
constexpr const char* kAtStartVariable = "CALDRIX_WIZARD_PAGES_AT_START";

constexpr int kLaterPages[] = {WIZARD_STEP_INSTRUMENT, WIZARD_STEP_SOURCE, WIZARD_STEP_TEST_SETUP, WIZARD_STEP_EUT};

struct Table {
    const WindowRecord* records;
    int count;
};
const Table kWizardTables[] = {
    {g_step_bar_controls, STEP_BAR_CONTROL_COUNT},
    {g_welcome_controls, WELCOME_CONTROL_COUNT},
    {g_instrument_page_controls, INSTRUMENT_PAGE_CONTROL_COUNT},
    {g_source_page_controls, SOURCE_PAGE_CONTROL_COUNT},
    {g_test_setup_controls, TEST_SETUP_CONTROL_COUNT},
    {g_eut_controls, EUT_CONTROL_COUNT},
};

int font_index(HWND control) {
    const auto font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    if (!font) return -1;
    for (int i = 0; i < UI_FONT_COUNT; ++i)
        if (g_fonts[i] == font) return i;
    return -2;
}

std::string class_of(HWND control) {
    char name[64] = {};
    GetClassNameA(control, name, sizeof name);
    return name;
}

// One line a control: everything an engineer or the page's code can see of it.
void write_control(std::ostream& out, int id, HWND control) {
    out << id << ' ';
    if (!control) {
        out << "none\n";
        return;
    }
    char text[512] = {};
    GetWindowTextA(control, text, sizeof text);
    RECT r{};
    GetWindowRect(control, &r);
    POINT at{r.left, r.top};
    ScreenToClient(GetParent(control), &at);
    const std::string kind = class_of(control);
    out << kind << " \"" << text << "\" style " << std::hex << GetWindowLongPtrA(control, GWL_STYLE) << ' '
        << GetWindowLongPtrA(control, GWL_EXSTYLE) << std::dec << " at " << at.x << ',' << at.y << ' '
        << (r.right - r.left) << 'x' << (r.bottom - r.top) << " shown " << IsWindowVisible(control) << " enabled "
        << IsWindowEnabled(control) << " font " << font_index(control);
    if (kind == "Button")
        out << " check " << SendMessageA(control, BM_GETCHECK, 0, 0) << " picture "
            << (SendMessageA(control, BM_GETIMAGE, IMAGE_BITMAP, 0) != 0)
            << (SendMessageA(control, BM_GETIMAGE, IMAGE_ICON, 0) != 0);
    else if (kind == "Static")
        out << " picture " << (SendMessageA(control, STM_GETIMAGE, IMAGE_ICON, 0) != 0);
    else if (kind == "ComboBox")
        out << " items " << SendMessageA(control, CB_GETCOUNT, 0, 0) << " chosen "
            << SendMessageA(control, CB_GETCURSEL, 0, 0);
    else if (kind == "ListBox")
        out << " items " << SendMessageA(control, LB_GETCOUNT, 0, 0) << " chosen "
            << SendMessageA(control, LB_GETCURSEL, 0, 0);
    else if (kind == "SysListView32")
        out << " items " << SendMessageA(control, LVM_GETITEMCOUNT, 0, 0);
    out << '\n';
}

void write_wizard(std::ostream& out, const char* moment) {
    out << "== " << moment << " step " << g_wizard_step << " focus " << GetDlgCtrlID(GetFocus()) << '\n';
    for (const Table& table : kWizardTables)
        for (int i = 0; i < table.count; ++i)
            if (table.records[i].class_name) write_control(out, table.records[i].id, ui_find_control(table.records[i].id));
}

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs this test program's writer in a process of its own; the text it wrote.
std::string wizard_seen_by_child(bool pages_at_start) {
    char own[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", own, sizeof own - 1);
    if (length <= 0) return "no program";
    std::string pattern = test_isolation::temp_pattern("caldrix-pages");
    if (!mkdtemp(pattern.data())) return "no folder";
    const std::string dump = std::string(pattern) + "/seen.txt";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string(kDumpVariable) + "=" + dump);
    env.push_back(std::string(kAtStartVariable) + "=" + (pages_at_start ? "1" : "0"));
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=WizardPages.DISABLED_WriteWhatTheWizardShows";
    std::string also = "--gtest_also_run_disabled_tests";
    char* argv[] = {own, filter.data(), also.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, own, nullptr, nullptr, argv, envp.data()) != 0) return "not started";
    int status = 0;
    waitpid(pid, &status, 0);
    std::string seen = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? file_text(dump) : "child failed";
    std::filesystem::remove_all(pattern);
    return seen;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

} // namespace

// Run only by the test below, in a process of its own.
TEST(WizardPages, DISABLED_WriteWhatTheWizardShows) {
    const char* path = std::getenv(kDumpVariable);
    ASSERT_NE(path, nullptr);
    const char* at_start = std::getenv(kAtStartVariable);
    ui_wizard_pages_on_demand(!(at_start && at_start[0] == '1'));
    wizard_test::start_program_once();
    std::ofstream out(path);
    out << "made with the wizard:";
    for (const int page : kLaterPages) out << ' ' << ui_wizard_page_made(page);
    out << '\n';
    for (const int page : kLaterPages) ui_make_wizard_page(page);
    write_wizard(out, "started");
    // The instrument page's enter action looks for devices, which neither start may depend on.
    for (const int step : {WIZARD_STEP_EUT, WIZARD_STEP_TEST_SETUP, WIZARD_STEP_SOURCE, WIZARD_STEP_WELCOME}) {
        wizard_set_step(step);
        write_wizard(out, "entered");
    }
    ASSERT_TRUE(out.good());
}

TEST(WizardPages, AMadeLaterEqualsOneMadeWithTheWizard) {
    const std::vector<std::string> later = lines_of(wizard_seen_by_child(false));
    const std::vector<std::string> at_start = lines_of(wizard_seen_by_child(true));
    ASSERT_GT(later.size(), 1u) << (later.empty() ? "" : later[0]);
    ASSERT_GT(at_start.size(), 1u) << (at_start.empty() ? "" : at_start[0]);
    // Nothing of start-up needs a page other than the Welcome page.
    EXPECT_EQ(later[0], "made with the wizard: 0 0 0 0");
    EXPECT_EQ(at_start[0], "made with the wizard: 1 1 1 1");
    ASSERT_EQ(later.size(), at_start.size());
    int differing = 0;
    for (size_t i = 1; i < later.size(); ++i) {
        EXPECT_EQ(later[i], at_start[i]) << "line " << i;
        differing += later[i] != at_start[i];
    }
    EXPECT_EQ(differing, 0);
    // The writer saw every page's controls made, with their fonts.
    EXPECT_EQ(std::count_if(later.begin(), later.end(), [](const std::string& l) { return l.ends_with(" none"); }), 0);
}

// The About, Import User Logo and Setting Up dialogs, driven from inside their modal loops.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/app_dialogs.h"
#include "app/bitmap_files.h"
#include "app/main_window.h"
#include "app/setting_up.h"
#include "platform/platform.h"
#include "platform/winapi.h"
#include "tests/support/dialog_items.h"

namespace {

using namespace dialog_items;

// Private message that runs a test's `act`. spy_proc posts it to the dialog, so the action is
// dispatched by the modal loop like ordinary input.
constexpr UINT kAct = WM_APP + 7;

// Wraps a dialog procedure: runs `act` once the dialog is open and `before` ahead of each message.
struct Spy {
    // The real dialog procedure under test; spy_proc hands it every message except kAct.
    DLGPROC inner = nullptr;
    std::function<void(HWND)> act;
    // Optional. Sees each forwarded message while the controls still hold their state from before
    // `inner` handles it.
    std::function<void(HWND, UINT, WPARAM, LPARAM)> before;
};

// A DLGPROC has no slot for user data, so the wrapper finds its callbacks in this one shared
// instance. Each opening overwrites it, which means only one spied dialog can be open at a time.
Spy& spy() {
    static Spy s;
    return s;
}

INT_PTR CALLBACK spy_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kAct) {
        if (spy().act) spy().act(dialog);
        return TRUE;
    }
    if (spy().before) spy().before(dialog, message, wparam, lparam);
    const INT_PTR result = spy().inner(dialog, message, wparam, lparam);
    // Posted rather than sent: a direct call would run `act` inside WM_INITDIALOG, before the
    // modal loop has started. Posting after `inner` returns also means the controls are already
    // initialised.
    if (message == WM_INITDIALOG) PostMessageA(dialog, kAct, 0, 0);
    return result;
}

// Blocks until the dialog ends and returns its end value. `act` may therefore capture the test's
// locals by reference, but it has to lead to the dialog closing or the call never returns.
INT_PTR open_dialog(int template_id, DLGPROC proc, LPARAM parameter, std::function<void(HWND)> act) {
    spy() = Spy{proc, std::move(act), nullptr};
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(template_id), nullptr, spy_proc,
                           parameter);
}

// The process id keeps test processes running side by side apart, and the removal clears what an
// earlier run with the same id left behind.
std::filesystem::path fresh_folder(const char* name) {
    const auto folder = std::filesystem::temp_directory_path() /
                        (std::string("caldrix_") + name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void write_bmp(const std::filesystem::path& path, int width, int height) {
    // Rows of a .bmp are padded to a multiple of four bytes: width 30 gives 90 bytes, and (90 + 3)
    // & ~3 = 92.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    std::vector<std::uint8_t> rows(stride * height, 0x40);
    const auto file = bmp_file_bottom_up_24(width, height, rows.data());
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and can be read straight away.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
}

// Width and height from a .bmp file's header; {0, 0} when there is no file.
std::pair<int, int> bmp_size(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // The height field occupies bytes 22 to 25, so 26 bytes are the least that can be read. A
    // missing file yields an empty vector and ends here too.
    if (bytes.size() < 26) return {0, 0};
    auto i32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        // Little-endian: starting from the highest byte, 40 00 00 00 (hex) becomes 64.
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return static_cast<std::int32_t>(v);
    };
    // A negative height marks a top-down bitmap; only the magnitude matters here.
    return {i32(18), i32(22) < 0 ? -i32(22) : i32(22)};
}

std::string png_path(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("caldrix_") + name + ".png")).string();
}

TEST(AppDialogTest, AboutShowsNameAndVersionAndEndsWithTheButtonPressed) {
    std::string name, version, third;
    bool rendered = false;
    const INT_PTR result = open_dialog(105, about_dlgproc, 0, [&](HWND d) {
        name = item_text(d, 1029);
        version = item_text(d, 1030);
        third = item_text(d, 1031);
        rendered = platform::render_window_png(d, png_path("about"));
        click(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(name, "Caldrix");
    EXPECT_EQ(version, "v2_7_1 (Build 95) Aug  9 2023");
    EXPECT_FALSE(third.empty());
    EXPECT_TRUE(rendered);

    // Sends the cancel command straight to the dialog instead of clicking a button; the end value
    // must follow the command id.
    EXPECT_EQ(open_dialog(105, about_dlgproc, 0, [](HWND d) { SendMessageA(d, WM_COMMAND, IDCANCEL, 0); }),
              IDCANCEL);
}

class ImportLogo : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fresh_folder("logo");
        maker_ = folder_ / "zor_logo.bmp";
        user_ = folder_ / "user_logo.bmp";
        chosen_ = folder_ / "mine.bmp";
        // The two sources differ in size, so the size of the saved file tells which image was
        // written and whether it was scaled.
        write_bmp(maker_, 120, 40);
        write_bmp(chosen_, 30, 20);
        // The dialog works on these global paths; pointing them into the test folder keeps its
        // writes and deletions there.
        std::snprintf(g_logo_path, sizeof g_logo_path, "%s", maker_.c_str());
        std::snprintf(g_user_logo_path, sizeof g_user_logo_path, "%s", user_.c_str());
        // Stands in for the file dialog: records the request, counts it and answers at once. It
        // captures `this`, so TearDown has to unregister it before the fixture is destroyed.
        platform::set_file_dialog_handler([this](const platform::FileDialogRequest& request) {
            asked_ = request;
            ++asked_count_;
            return platform::FileDialogAnswer{answer_, answer_ ? chosen_.string() : std::string{}, "", -1};
        });
    }
    void TearDown() override {
        platform::set_file_dialog_handler(nullptr);
        std::filesystem::remove_all(folder_);
    }
    // The path edit taking the focus is what opens the file dialog.
    static void focus_path_edit(HWND d) { SendMessageA(d, WM_COMMAND, MAKEWPARAM(1143, EN_SETFOCUS), 0); }

    std::filesystem::path folder_, maker_, user_, chosen_;
    platform::FileDialogRequest asked_;
    int asked_count_ = 0;
    // True answers with chosen_; false acts as a cancelled file dialog.
    bool answer_ = true;
};

TEST_F(ImportLogo, ChosenFileIsSavedAt64PixelsAndKeptForTheNextOpening) {
    std::string edit;
    bool rendered = false;
    const INT_PTR saved = open_dialog(138, import_logo_dlgproc, 0, [&](HWND d) {
        focus_path_edit(d);
        edit = item_text(d, 1143);
        rendered = platform::render_window_png(d, png_path("import_logo"));
        click(d, IDOK);
    });
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(asked_count_, 1);
    EXPECT_EQ(asked_.title, "Choose file location");
    EXPECT_EQ(asked_.initial_name, "*.bmp");
    EXPECT_TRUE(asked_.filters.empty());
    EXPECT_EQ(edit, chosen_.string());
    EXPECT_STREQ(g_logo_choice_path, chosen_.c_str());
    EXPECT_EQ(bmp_size(user_), std::make_pair(64, 64));
    EXPECT_TRUE(rendered);

    // Cancel changes no file, even after a new choice.
    std::filesystem::remove(user_);
    // A 10 by 10 marker: any save would replace it with a 64 by 64 image, so an unchanged size
    // proves that Cancel wrote nothing.
    write_bmp(user_, 10, 10);
    EXPECT_EQ(open_dialog(138, import_logo_dlgproc, 0, [&](HWND d) {
                  focus_path_edit(d);
                  click(d, IDCANCEL);
              }),
              0);
    EXPECT_EQ(bmp_size(user_), std::make_pair(10, 10));

    // Save without choosing writes the held choice again.
    EXPECT_EQ(open_dialog(138, import_logo_dlgproc, 0, [](HWND d) { click(d, IDOK); }), 1);
    EXPECT_EQ(bmp_size(user_), std::make_pair(64, 64));
}

TEST_F(ImportLogo, ResetSavesTheMakersLogoAtItsOwnSizeAndANothingChosenSaveRemovesTheUserLogo) {
    answer_ = false;
    write_bmp(user_, 10, 10);
    std::string edit = "unset";
    EXPECT_EQ(open_dialog(138, import_logo_dlgproc, 0, [&](HWND d) {
                  focus_path_edit(d);  // cancelled file dialog: nothing changes
                  // Gives Reset (1144) something to clear; otherwise the empty edit below would
                  // prove nothing.
                  SetDlgItemTextA(d, 1143, "typed");
                  click(d, 1144);
                  edit = item_text(d, 1143);
                  click(d, IDOK);
              }),
              1);
    EXPECT_EQ(edit, "");
    EXPECT_STREQ(g_logo_choice_path, maker_.c_str());
    // The maker's logo keeps its 120 by 40, unlike a chosen file, which is scaled to 64 by 64.
    EXPECT_EQ(bmp_size(user_), std::make_pair(120, 40));

    // Drops the held choice, which outlives the dialog, so that the next openings start with
    // nothing chosen. The handle is nulled because the deleted bitmap must not be used again.
    if (g_logo_choice) DeleteObject(g_logo_choice);
    g_logo_choice = nullptr;
    EXPECT_EQ(open_dialog(138, import_logo_dlgproc, 0, [](HWND d) { SendMessageA(d, WM_CLOSE, 0, 0); }), 0);
    EXPECT_TRUE(std::filesystem::exists(user_));
    // Saving with nothing chosen still returns 1, but removes the user logo; the close before it
    // returned 0 and left the file alone.
    EXPECT_EQ(open_dialog(138, import_logo_dlgproc, 0, [](HWND d) { click(d, IDOK); }), 1);
    EXPECT_FALSE(std::filesystem::exists(user_));
}

// A small work routine in the shape every set-up routine has.
DWORD WINAPI three_tasks(LPVOID parameter) {
    auto* task = static_cast<SettingUpTask*>(parameter);
    // Static storage, because only the pointer is posted: the dialog may read the text after this
    // routine has returned.
    static const char phase[] = "Sending setup commands to instrument...";
    static const char done[] = "Setup Complete";
    PostMessageA(task->dialog, WM_COMMAND, CMD_SETUP_STATUS, reinterpret_cast<LPARAM>(phase));
    PostMessageA(task->dialog, WM_COMMAND, CMD_SETUP_TASK_COUNT, 3);
    // The fourth report checks that the dialog holds its count at the announced total, 3/3 and not
    // 4/3.
    for (int i = 0; i < 4; ++i) {  // one more than announced
        // Cancellation is cooperative: the flag is polled before each task, and a cancelled run
        // reports CMD_SETUP_ENDED instead of CMD_SETUP_COMPLETE.
        if (*task->status == -1) {
            PostMessageA(task->dialog, WM_COMMAND, CMD_SETUP_ENDED, 0);
            return 0;
        }
        PostMessageA(task->dialog, WM_COMMAND, CMD_SETUP_TASK_DONE, 0);
    }
    *task->status = 1;
    // Posted ahead of the completion message, so the final text is already showing when the end
    // arrives.
    PostMessageA(task->dialog, WM_COMMAND, CMD_SETUP_STATUS, reinterpret_cast<LPARAM>(done));
    PostMessageA(task->dialog, WM_COMMAND, CMD_SETUP_COMPLETE, 0);
    return 0;
}

// Only raises the flag that three_tasks polls; the work routine itself then reports the end.
DWORD WINAPI mark_cancelled(LPVOID parameter) {
    *static_cast<SettingUpTask*>(parameter)->status = -1;
    return 0;
}

struct SetupRun {
    std::atomic<std::int32_t> status{0};
    std::string status_line, count_line;
    // A value the tests never expect, so a result that was not set cannot pass for 0.
    INT_PTR result = -2;
};

void run_setting_up(SetupRun& run, std::function<void(HWND)> act) {
    // Lives on this stack frame, which is enough because DialogBoxParamA does not return until the
    // dialog has ended.
    SettingUpTask task{};
    task.mode = 1;
    task.work = three_tasks;
    task.cancel = mark_cancelled;
    task.status = &run.status;
    spy() = Spy{setting_up_dlgproc, std::move(act), nullptr};
    // The lines as they stand when the end arrives.
    spy().before = [&](HWND d, UINT message, WPARAM wparam, LPARAM) {
        if (message != WM_COMMAND) return;
        // The controls are gone once DialogBoxParamA returns, so both lines are copied here,
        // before the real procedure handles the final message.
        if (LOWORD(wparam) == CMD_SETUP_COMPLETE || LOWORD(wparam) == CMD_SETUP_ENDED) {
            run.status_line = item_text(d, 1140);
            run.count_line = item_text(d, 1139);
        }
    };
    run.result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(177), nullptr, spy_proc,
                                 reinterpret_cast<LPARAM>(&task));
}

TEST(SettingUpDialogTest, WorkStartsAfterASecondAndItsProgressEndsTheDialog) {
    std::string waiting;
    bool rendered = false;
    SetupRun run;
    run_setting_up(run, [&](HWND d) {
        // Runs before the one-second delay is over, so the line still has its waiting text. This
        // action does not close the dialog; the work's completion message does.
        waiting = item_text(d, 1140);
        rendered = platform::render_window_png(d, png_path("setting_up"));
    });
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(waiting, "Waiting...");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.count_line, "Tasks Complete: 3/3");
    EXPECT_EQ(run.status_line, "Setup Complete");
    EXPECT_EQ(g_setting_up_task.thread, nullptr);
    EXPECT_TRUE(rendered);
}

TEST(SettingUpDialogTest, CancelInTheFirstSecondLetsTheWorkSeeItAndEnd) {
    SetupRun run;
    run_setting_up(run, [](HWND d) { click(d, IDCANCEL); });
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.status, -1);
    // The work still starts after the cancel: it announces three tasks, sees -1 before the first
    // and ends, leaving the count at zero.
    EXPECT_EQ(run.count_line, "Task 0/3");
}

} // namespace

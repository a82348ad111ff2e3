// The multi-part names dialog and the shunt dialog, driven inside their modal loops.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/ui_fonts.h"
#include "platform/platform.h"
#include "platform/winapi.h"
#include "wizard/multipart_dialogs.h"
#include "wizard/test_settings.h"
#include "tests/support/dialog_items.h"
#include "tests/support/typing.h"

namespace {

using namespace dialog_items;

// Private message that tells driving_proc the dialog is open and the test's steps can run.
constexpr UINT kOpened = WM_APP + 11;

// The dialog procedure under test, and what to do once its dialog is open.
DLGPROC g_inner = nullptr;
// Kept at file level because the dialog's own parameter is already taken by the procedure under
// test. The callbacks capture test locals by reference, which holds because run_dialog does not
// return before the dialog has ended.
std::function<void(HWND)> g_on_open;

// Stands in for the procedure under test and hands it every message except kOpened, which runs the
// test's steps inside the modal loop.
INT_PTR CALLBACK driving_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kOpened) {
        g_on_open(dialog);
        return TRUE;
    }
    const INT_PTR result = g_inner(dialog, message, wparam, lparam);
    // Posted rather than sent, so the steps wait until initialisation has returned and the modal
    // loop is fetching messages. By then the inner procedure has filled the controls.
    if (message == WM_INITDIALOG) PostMessageA(dialog, kOpened, 0, 0);
    return result;
}

// Blocks until the dialog ends and returns its end code. The callback must therefore close the
// dialog on every path, or the test hangs.
INT_PTR run_dialog(int template_id, DLGPROC proc, LPARAM parameter, std::function<void(HWND)> on_open) {
    g_inner = proc;
    g_on_open = std::move(on_open);
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(template_id), nullptr, driving_proc,
                           parameter);
}

std::string caption_of(HWND dialog) {
    char text[128] = "";
    GetWindowTextA(dialog, text, sizeof text);
    return text;
}

std::string png_path(const char* name) {
    return (std::filesystem::current_path() / (std::string(name) + ".png")).string();
}

// Turns the record into its stored bytes, so a test can compare all stored fields at once without
// naming them.
std::vector<unsigned char> bytes_of(const MultiPartSettings& settings) {
    std::vector<unsigned char> out(MULTIPART_SETTINGS_SIZE);
    multipart_settings_to_bytes(settings, out.data());
    return out;
}

// The dialog receives the address of the record itself, so the record must outlive the dialog.
LPARAM record_param(MultiPartSettings& settings) {
    return reinterpret_cast<LPARAM>(&settings);
}

class MultipartDialog : public ::testing::Test {
protected:
    // Fonts come first because the dialog's controls are compared with g_fonts. The reset supplies
    // the default part names that the first test expects.
    void SetUp() override {
        ui_create_fonts(nullptr);
        multipart_settings_reset(settings_);
    }
    MultiPartSettings settings_{};
};

TEST_F(MultipartDialog, OpensOnTheDefaultsWithTheFourthRowFollowingItsTick) {
    std::vector<std::string> names;
    // Each flag starts at the opposite of its expected value, so a callback that never ran cannot
    // pass.
    bool row_on_at_open = true, row_on_ticked = false, row_on_unticked = true, rendered = false;
    HFONT heading_font = nullptr, name_font = nullptr;
    const INT_PTR result = run_dialog(220, multipart_dlgproc, record_param(settings_), [&](HWND d) {
        for (int id : {1358, 1362, 1366, 1370}) names.push_back(item_text(d, id));
        heading_font = reinterpret_cast<HFONT>(SendDlgItemMessageA(d, 1354, WM_GETFONT, 0, 0));
        name_font = reinterpret_cast<HFONT>(SendDlgItemMessageA(d, 1358, WM_GETFONT, 0, 0));
        // Joined with "or" to prove that no control of the row is enabled; the ticked case uses
        // "and" to prove that all three are.
        row_on_at_open = enabled(d, 1369) || enabled(d, 1370) || enabled(d, 1371);
        click(d, 1368);
        row_on_ticked = enabled(d, 1369) && enabled(d, 1370) && enabled(d, 1371);
        rendered = platform::render_window_png(d, png_path("multipart_dialog"));
        click(d, 1368);
        row_on_unticked = enabled(d, 1369) || enabled(d, 1370) || enabled(d, 1371);
        click(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(names, (std::vector<std::string>{"Maximum Input", "50% Input", "Minimum Input", "Booster"}));
    EXPECT_EQ(heading_font, g_fonts[3]);
    EXPECT_EQ(name_font, g_fonts[0]);
    EXPECT_FALSE(row_on_at_open);
    EXPECT_TRUE(row_on_ticked);
    EXPECT_FALSE(row_on_unticked);
    EXPECT_TRUE(rendered);
}

TEST_F(MultipartDialog, ContinueStoresNamesCutTo126AndTheTicks) {
    const std::string long_name(130, 'x');
    const INT_PTR result = run_dialog(220, multipart_dlgproc, record_param(settings_), [&](HWND d) {
        // Setting the text directly gets past a typing limit, so this tests the cut made when
        // storing: 130 characters become 126.
        SetDlgItemTextA(d, 1358, long_name.c_str());
        SetDlgItemTextA(d, 1362, "");
        // The fourth part is unticked here, so its name box is disabled, yet Continue still stores
        // the text.
        SetDlgItemTextA(d, 1370, "Kept while disabled");
        click(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(settings_.multi_part, 1);
    EXPECT_EQ(std::string(settings_.part_names[0]), long_name.substr(0, 126));
    EXPECT_STREQ(settings_.part_names[1], "");  // empty names are accepted
    EXPECT_STREQ(settings_.part_names[2], "Minimum Input");
    EXPECT_EQ(settings_.fourth_part, 0);
    EXPECT_STREQ(settings_.part4_name, "Kept while disabled");
    EXPECT_EQ(settings_.include_in_average, 0);

    // Opened again, the ticks come back and both can be stored as set.
    settings_.fourth_part = 1;
    bool row_on = false;
    EXPECT_EQ(run_dialog(220, multipart_dlgproc, record_param(settings_), [&](HWND d) {
                  row_on = enabled(d, 1370) && enabled(d, 1371);
                  // This box starts unticked because the first run stored 0, so one click makes it
                  // 1.
                  click(d, 1371);
                  click(d, IDOK);
              }),
              IDOK);
    EXPECT_TRUE(row_on);
    EXPECT_EQ(settings_.fourth_part, 1);
    EXPECT_EQ(settings_.include_in_average, 1);
}

// A name typed to the edge of its field is stored as the edit shows it, whole letters only.
TEST_F(MultipartDialog, TypedNamesAreStoredAsShown) {
    // The one-byte x shifts the two-byte letters, so the 126-byte limit falls inside a letter: 1 +
    // 62 * 2 = 125, and the next letter would need 127.
    std::string typed = "x";
    for (int i = 0; i < 70; ++i) typed += "\u00e4";  // two bytes each
    std::string shown;
    EXPECT_EQ(run_dialog(220, multipart_dlgproc, record_param(settings_), [&](HWND d) {
                  SetDlgItemTextA(d, 1362, "");
                  typing::type_letters(GetDlgItem(d, 1362), typed);
                  shown = item_text(d, 1362);
                  click(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(shown, typed.substr(0, 125)) << "62 letters after the x: a 63rd would pass 126 bytes";
    EXPECT_EQ(std::string(settings_.part_names[1]), shown);
}

TEST_F(MultipartDialog, CancelAndEscapeLeaveTheWholeRecordAlone) {
    const std::vector<unsigned char> before = bytes_of(settings_);
    // Builds a callback that changes a name and both ticks, then leaves the dialog in the given
    // way. The inner lambda holds its own copy of leave, since it runs after this function has
    // returned.
    auto edit_then = [](std::function<void(HWND)> leave) {
        return [leave](HWND d) {
            SetDlgItemTextA(d, 1358, "changed");
            click(d, 1368);
            // Clicked after 1368 because this box is enabled only while the fourth part is ticked.
            click(d, 1371);
            leave(d);
        };
    };
    EXPECT_EQ(run_dialog(220, multipart_dlgproc, record_param(settings_), edit_then([](HWND d) { click(d, IDCANCEL); })),
              IDCANCEL);
    EXPECT_EQ(bytes_of(settings_), before);

    // Escape reaches the dialog through its keyboard handling as a Cancel command.
    EXPECT_EQ(run_dialog(220, multipart_dlgproc, record_param(settings_), edit_then([](HWND d) {
                             MSG escape{};
                             escape.hwnd = GetDlgItem(d, 1358);
                             escape.message = WM_KEYDOWN;
                             escape.wParam = VK_ESCAPE;
                             IsDialogMessageA(d, &escape);
                         })),
              IDCANCEL);
    EXPECT_EQ(bytes_of(settings_), before);
    // Continue sets this to 1, so 0 shows that neither way out counted as accepting.
    EXPECT_EQ(settings_.multi_part, 0);
}

// ---- Shunt

class ShuntDialog : public ::testing::Test {
protected:
    // Gives each phase its own numbers, scales 1, 2, 3 and values 0.1, 0.2, 0.3, so reading or
    // writing the wrong phase shows. Message boxes are recorded and answered with OK at once, so
    // none waits for a user.
    void SetUp() override {
        ui_create_fonts(nullptr);
        for (int p = 0; p < 3; ++p) {
            g_shunt_scales[p] = 1.0 + p;
            g_shunt_values[p] = 0.1 * (p + 1);
        }
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            shown_.push_back(request);
            return IDOK;
        });
    }
    // The handler captures this fixture, so it must be removed before the fixture is destroyed.
    void TearDown() override { platform::set_message_box_handler(nullptr); }

    // Types both boxes of phase 1, presses OK and, when the dialog stays, Cancel.
    INT_PTR enter(const char* scale, const char* value) {
        // The parameter is a phase index counted from zero, so 1 selects the second entry of both
        // arrays.
        return run_dialog(224, shunt_dlgproc, 1, [&](HWND d) {
            dialog_ = d;
            SetDlgItemTextA(d, 1390, scale);
            SetDlgItemTextA(d, 1391, value);
            click(d, IDOK);
            // The callback still runs inside the dialog after OK, so visibility tells the outcome:
            // an accepted dialog is already hidden, a refused one is still shown and needs Cancel
            // to end the loop.
            stayed_open_ = IsWindowVisible(d) != FALSE;
            if (stayed_open_) click(d, IDCANCEL);
        });
    }

    // Collects requests across calls, so a test that enters numbers more than once clears it in
    // between.
    std::vector<platform::MessageBoxRequest> shown_;
    bool stayed_open_ = false;
    // Kept only to compare with a message box's owner; the window is gone once enter returns.
    HWND dialog_ = nullptr;
};

TEST_F(ShuntDialog, ShowsItsPhaseInTheCaptionAndBothNumbers) {
    std::string caption, value, scale;
    bool rendered = false;
    // Index 2 appears as "Phase 3" in the caption, with 0.1 * 3 shown to four decimals as 0.3000.
    const INT_PTR result = run_dialog(224, shunt_dlgproc, 2, [&](HWND d) {
        caption = caption_of(d);
        value = item_text(d, 1391);
        scale = item_text(d, 1390);
        rendered = platform::render_window_png(d, png_path("shunt_dialog"));
        // Closing the window must end the dialog with the same code as Cancel.
        SendMessageA(d, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(caption, "Shunt Phase 3");
    EXPECT_EQ(value, "0.3000");
    EXPECT_EQ(scale, "3.0000");
    EXPECT_TRUE(rendered);
    EXPECT_TRUE(shown_.empty());
}

TEST_F(ShuntDialog, OkStoresTheTypedNumbersAndRefusesWithTheFailedCheck) {
    // One entry and its outcome. The stored numbers are expected even on refusal: an empty scale
    // stores 0 like a typed "0", but brings a different message.
    struct Case {
        const char* scale;
        const char* value;
        const char* message;  // null: accepted
        double stored_scale;
        double stored_value;
    };
    const Case cases[] = {
        {"2", "0.01", nullptr, 2.0, 0.01},
        {"1k", "0.5", nullptr, 1000.0, 0.5},
        {"1", "0", nullptr, 1.0, 0.0},  // a value of 0 passes
        {"0", "1", "Shunt Scale invalid, please choose a scale above 0", 0.0, 1.0},
        {"-3", "1", "Shunt Scale invalid, please choose a scale above 0", -3.0, 1.0},
        {"1", "-1", "Shunt Value invalid, please choose a value above 0", 1.0, -1.0},
        {"", "1", "Please enter a Shunt Scale", 0.0, 1.0},
        {"1", "", "Please enter a Shunt Value", 1.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("scale '") + c.scale + "' value '" + c.value + "'");
        shown_.clear();
        const INT_PTR result = enter(c.scale, c.value);
        // Stored whether or not the checks pass; Cancel afterwards keeps them.
        EXPECT_DOUBLE_EQ(g_shunt_scales[1], c.stored_scale);
        EXPECT_DOUBLE_EQ(g_shunt_values[1], c.stored_value);
        if (!c.message) {
            EXPECT_EQ(result, IDOK);
            EXPECT_FALSE(stayed_open_);
            EXPECT_TRUE(shown_.empty());
            continue;
        }
        // The Cancel code comes from the helper, which closes the dialog after the refusal.
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(stayed_open_);
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].text, c.message);
        EXPECT_EQ(shown_[0].caption, "Invalid value");
        // The low four bits of the type select the buttons; the mask leaves out icon and other
        // flags.
        EXPECT_EQ(shown_[0].type & 0xF, static_cast<UINT>(MB_OK));
        EXPECT_EQ(shown_[0].owner, dialog_);
    }
    // The other phases are never touched.
    EXPECT_DOUBLE_EQ(g_shunt_scales[0], 1.0);
    EXPECT_DOUBLE_EQ(g_shunt_values[2], 0.3);
}

// Text that is not a number gets the range message, not the "Please enter" message kept for an
// empty box.
TEST_F(ShuntDialog, InvalidTextIsRefusedAsAnInvalidNumber) {
    EXPECT_EQ(enter("abc", "1"), IDCANCEL);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "Shunt Scale invalid, please choose a scale above 0");
    shown_.clear();
    // The scale is valid this time, so the refusal can only concern the value.
    EXPECT_EQ(enter("1", "ohm"), IDCANCEL);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, "Shunt Value invalid, please choose a value above 0");
}

} // namespace

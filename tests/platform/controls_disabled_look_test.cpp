// How a control that takes no input is drawn: its text in the system's grey, whatever colours
// its parent answers, so a disabled box never looks like one that takes typing, and every kind of
// control says "disabled" with the same grey.
#include "tests/platform/controls_test_support.h"

#include <string>
#include <vector>

#include "platform/win/controls_common.h"
#include "tests/support/drawn_colours.h"

using namespace controls_test;

namespace {

using drawn_colours::rgb_of;

const QRgb kBlack = 0x000000u;

struct ControlKind {
    const char* name;
    const char* cls;
    DWORD style;
    DWORD ex_style;
    int height;
    bool text_box;  // its ground says whether it takes typing
};

const ControlKind kKinds[] = {
    {"label", "Static", SS_LEFT, 0, 24, false},
    {"edit", "Edit", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 26, true},
    {"number edit", "Edit", ES_NUMBER | ES_RIGHT, WS_EX_CLIENTEDGE, 26, true},
    {"read-only edit", "Edit", ES_READONLY, WS_EX_CLIENTEDGE, 26, false},
    {"notes", "Edit", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE, 48, true},
    {"drop-down list", "ComboBox", CBS_DROPDOWNLIST, 0, 26, false},
    {"drop-down combo", "ComboBox", CBS_DROPDOWN, 0, 26, false},
    {"push button", "Button", BS_PUSHBUTTON, 0, 26, false},
    {"check box", "Button", BS_AUTOCHECKBOX, 0, 24, false},
    {"radio button", "Button", BS_AUTORADIOBUTTON, 0, 24, false},
    {"group box", "Button", BS_GROUPBOX, 0, 40, false},
    {"IP address", WC_IPADDRESSA, 0, WS_EX_CLIENTEDGE, 24, true},
};

class DisabledLookTest : public ControlsTest {
protected:
    HWND make_kind(const ControlKind& k, int id, int x, int y) {
        const HWND hwnd = make(k.cls, k.style, id, x, y, 170, k.height, "Wg 88", k.ex_style);
        if (std::string(k.cls) == "ComboBox") {
            SendMessageA(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Wg 88"));
            SendMessageA(hwnd, CB_SETCURSEL, 0, 0);
        }
        if (std::string(k.cls) == WC_IPADDRESSA) SendMessageA(hwnd, IPM_SETADDRESS, 0, MAKEIPADDRESS(188, 88, 8, 18));
        return hwnd;
    }

    QRgb darkest(const QImage& image, HWND control) const { return drawn_colours::darkest(image, place(control)); }
    // The ground of a text box, inside its edge.
    QRgb ground(const QImage& image, HWND box) const { return drawn_colours::ground(image, place(box, 3)); }

    QRect place(HWND control, int inset = 0) const { return drawn_colours::place(top, control, inset); }

    // The window drawn, kept in the working folder to be looked at.
    QImage draw(const std::string& name) const { return drawn_colours::draw(top, name); }
};

// The two ways the program's windows answer: the system's colours, or black text on the face
// for every static-coloured control (a window that colours a few of its labels).
enum class ParentAnswer { system, black_on_face };

class DisabledLookEachAnswer : public DisabledLookTest, public ::testing::WithParamInterface<ParentAnswer> {};

TEST_P(DisabledLookEachAnswer, EveryControlTakingNoInputDrawsItsTextInTheSystemGrey) {
    if (GetParam() == ParentAnswer::black_on_face) {
        parent_answer = [](HWND, UINT msg, WPARAM wp, LPARAM, bool& handled) -> LRESULT {
            if (msg != WM_CTLCOLORSTATIC) return 0;
            handled = true;
            SetTextColor(reinterpret_cast<HDC>(wp), RGB(0, 0, 0));
            SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_3DFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
        };
    }
    MoveWindow(top, 0, 0, 420, 20 + 52 * static_cast<int>(std::size(kKinds)), TRUE);
    struct Pair {
        HWND enabled, disabled;
    };
    std::vector<Pair> pairs;
    int y = 10;
    for (const ControlKind& k : kKinds) {
        const int id = 100 + 2 * static_cast<int>(pairs.size());
        pairs.push_back({make_kind(k, id, 10, y), make_kind(k, id + 1, 220, y)});
        EnableWindow(pairs.back().disabled, FALSE);
        y += 52;
    }
    const QImage image =
        draw(GetParam() == ParentAnswer::system ? "disabled_look_system.png" : "disabled_look_black_on_face.png");
    ASSERT_FALSE(image.isNull());
    const QRgb grey = rgb_of(GetSysColor(COLOR_GRAYTEXT));
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const ControlKind& k = kKinds[i];
        EXPECT_EQ(darkest(image, pairs[i].enabled), kBlack) << k.name;
        EXPECT_EQ(darkest(image, pairs[i].disabled), grey) << k.name;
        if (!k.text_box) continue;
        EXPECT_EQ(ground(image, pairs[i].enabled), rgb_of(GetSysColor(COLOR_WINDOW))) << k.name;
        EXPECT_EQ(ground(image, pairs[i].disabled), rgb_of(GetSysColor(COLOR_3DFACE))) << k.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Parents, DisabledLookEachAnswer,
                         ::testing::Values(ParentAnswer::system, ParentAnswer::black_on_face),
                         [](const ::testing::TestParamInfo<ParentAnswer>& info) {
                             return info.param == ParentAnswer::system ? "SystemColours" : "BlackTextOnTheFace";
                         });

// A box keeps no look from an earlier state: read-only takes its parent's static colours, disabled
// the grey on its parent's static ground, and enabled again it is black on white.
TEST_F(DisabledLookTest, AnEditIsDrawnAsItsStateIsNow) {
    const HBRUSH blue = CreateSolidBrush(RGB(200, 220, 255));
    parent_answer = [&](HWND, UINT msg, WPARAM wp, LPARAM, bool& handled) -> LRESULT {
        if (msg != WM_CTLCOLORSTATIC) return 0;
        handled = true;
        SetTextColor(reinterpret_cast<HDC>(wp), RGB(200, 0, 0));
        return reinterpret_cast<LRESULT>(blue);
    };
    const HWND box = make("Edit", ES_AUTOHSCROLL, 7, 10, 10, 170, 26, "Wg 88", WS_EX_CLIENTEDGE);
    const QRgb grey = rgb_of(GetSysColor(COLOR_GRAYTEXT));
    const struct Step {
        const char* state;
        BOOL enabled, read_only;
        QRgb text, ground;
    } steps[] = {
        {"enabled", TRUE, FALSE, kBlack, 0xFFFFFFu},
        {"disabled", FALSE, FALSE, grey, 0xC8DCFFu},
        {"enabled_again", TRUE, FALSE, kBlack, 0xFFFFFFu},
        {"read_only", TRUE, TRUE, 0xC80000u, 0xC8DCFFu},
        {"read_only_disabled", FALSE, TRUE, grey, 0xC8DCFFu},
        {"read_only_again", TRUE, TRUE, 0xC80000u, 0xC8DCFFu},
        {"editable_again", TRUE, FALSE, kBlack, 0xFFFFFFu},
    };
    for (const Step& s : steps) {
        EnableWindow(box, s.enabled);
        SendMessageA(box, EM_SETREADONLY, s.read_only, 0);
        const QImage image = draw(std::string("edit_look_") + s.state + ".png");
        EXPECT_EQ(darkest(image, box), s.text) << s.state;
        EXPECT_EQ(ground(image, box), s.ground) << s.state;
    }
    DeleteObject(blue);
}

// A click on a disabled box moves no focus, as on Windows: the keys still go to the box that had
// it. Only the look says the box takes no typing.
TEST_F(DisabledLookTest, AClickOnADisabledBoxLeavesTheFocusWhereItWas) {
    const HWND notes = make("Edit", ES_MULTILINE, 1, 10, 10, 170, 48, "Bench note A", WS_EX_CLIENTEDGE);
    const HWND fixed = make("Edit", ES_NUMBER, 2, 10, 70, 60, 26, "10", WS_EX_CLIENTEDGE);
    EnableWindow(fixed, FALSE);
    focus(notes);
    SendMessageA(notes, EM_SETSEL, 12, 12);
    click(fixed, QPoint(20, 12));
    pump_messages();
    EXPECT_EQ(GetFocus(), notes);
    key(GetFocus(), Qt::Key_0, QStringLiteral("0"));
    EXPECT_EQ(window_text(notes), "Bench note A0");
    EXPECT_EQ(window_text(fixed), "10");
}

} // namespace

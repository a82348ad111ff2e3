// Test-kind titles: which UI text heads each kind in each standard set.
#include "app/test_kind_title.h"

#include <array>

#include "app/ui_text.h"

namespace {

// UI text numbers per kind; 0 is "no title in this set". There is deliberately no
// fallback from one set to another.
struct KindTitles {
    int kind;
    int bsen; // style 0
    int jis;  // style 1
    int iec;  // style 2
};

constexpr std::array<KindTitles, 40> kTitles{{
    {1, 3654, 3802, 3504},
    {2, 3660, 0, 3510},
    {3, 3672, 0, 3524},
    {4, 3681, 0, 3533},
    {5, 3666, 0, 3518},
    {8, 3655, 3803, 3505},
    {9, 3667, 0, 3519},
    {10, 3664, 0, 3514},
    {13, 3661, 0, 3511},
    {14, 3665, 0, 3515},
    {15, 3673, 0, 3525},
    {16, 3675, 0, 3527},
    {17, 3682, 0, 3534},
    {19, 3677, 0, 3529},
    {20, 3680, 0, 3532},
    {30, 3674, 0, 3526},
    {31, 0, 3804, 3804},
    {32, 3678, 0, 3530},
    {33, 3683, 0, 3535},
    {34, 3684, 0, 3536},
    {35, 3676, 0, 3528},
    {36, 3679, 0, 3531},
    {37, 3666, 0, 3518},
    {38, 3667, 0, 0},
    {80, 3652, 3800, 3502},
    {81, 3653, 3801, 3503},
    {82, 3662, 0, 3512},
    {83, 3663, 0, 3513},
    {84, 3670, 0, 3522},
    {85, 3671, 0, 3523},
    {86, 3658, 0, 3508},
    {87, 3659, 0, 3509},
    {88, 0, 0, 3516},
    {89, 0, 0, 3517},
    {90, 3650, 0, 3500},
    {91, 3651, 0, 3501},
    {95, 3668, 0, 3520},
    {96, 3669, 0, 3521},
    {97, 3656, 0, 3506},
    {99, 3657, 0, 3507},
}};

constexpr int kStyleBsen = 0;
constexpr int kStyleJis = 1;
constexpr int kStyleIec = 2;

int title_text(const KindTitles& row, int style)
{
    switch (style) {
    case kStyleBsen: return row.bsen;
    case kStyleJis: return row.jis;
    case kStyleIec: return row.iec;
    default: return 0;
    }
}

} // namespace

const char* test_kind_title(int style, int kind)
{
    for (const KindTitles& row : kTitles) {
        if (row.kind != kind)
            continue;
        const int text = title_text(row, style);
        if (text == 0 || g_ui_text[text] == nullptr)
            return "";
        return g_ui_text[text];
    }
    return "";
}

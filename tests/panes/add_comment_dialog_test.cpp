// The "Add Comment" dialog driven in its modal loop: the label, the 127-character limit, OK and
// Cancel, and a missing record.
#include <gtest/gtest.h>

#include <string>

#include "app/ui_fonts.h"
#include "panes/harm_pane_comment.h"
#include "tests/testrun/dialog_driver.h"

using namespace dialog_driver;

namespace {

// Runs the dialog procedure on a record and checks the label, the stored text and the dialog's
// result. run_on() hands over the record's address and a function that acts on the open dialog;
// values are copied out there and compared once the dialog has ended. Message boxes shown
// meanwhile are found in answers.
class AddCommentDialog : public ::testing::Test {
protected:
    void SetUp() override { ui_create_fonts(nullptr); }
    INT_PTR run_on(Comment* comment, std::function<void(HWND)> act) {
        return run(115, add_comment_dlgproc, std::move(act), reinterpret_cast<LPARAM>(comment));
    }
    Answers answers;
};

// The label counts from 1, so index 0 reads as 1. An edit control's limit holds back typing but
// not text set by a program, so all 130 characters can reach the field and the cut to 127 is
// checked on the stored text.
TEST_F(AddCommentDialog, OkStoresAtMost127CharactersOfTheRecordsComment) {
    Comment comment{};
    comment.index = 0;
    std::string label, shown;
    LRESULT limit = 0;
    bool rendered = false;
    EXPECT_EQ(run_on(&comment,
                     [&](HWND d) {
                         label = text_of(d, 1072);
                         shown = text_of(d, 1071);
                         limit = SendDlgItemMessageA(d, 1071, EM_GETLIMITTEXT, 0, 0);
                         SetDlgItemTextA(d, 1071, std::string(130, 'c').c_str());
                         rendered = platform::render_window_png(d, png_path("add_comment_dialog"));
                         click(d, IDOK);
                     }),
              1);
    EXPECT_EQ(label, "Comment at 1:");
    EXPECT_EQ(shown, "");
    EXPECT_EQ(limit, 127);
    EXPECT_TRUE(rendered);
    EXPECT_EQ(std::string(comment.text), std::string(127, 'c'));
}

// Cancel returns 0 where OK returns 1, and the record keeps its text although the field was
// changed before the click.
TEST_F(AddCommentDialog, CancelKeepsTheExistingText) {
    Comment comment{};
    comment.index = 41;
    std::snprintf(comment.text, sizeof comment.text, "%s", "door opened");
    std::string label, shown;
    EXPECT_EQ(run_on(&comment,
                     [&](HWND d) {
                         label = text_of(d, 1072);
                         shown = text_of(d, 1071);
                         SetDlgItemTextA(d, 1071, "changed");
                         click(d, IDCANCEL);
                     }),
              0);
    EXPECT_EQ(label, "Comment at 42:");
    EXPECT_EQ(shown, "door opened");
    EXPECT_STREQ(comment.text, "door opened");
}

TEST_F(AddCommentDialog, WithoutARecordItSaysSoAndEnds) {
    // The scripted click is OK, yet the result is 0, the same as for Cancel.
    EXPECT_EQ(run_on(nullptr, [](HWND d) { click(d, IDOK); }), 0);
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].text, "An error occured while trying to add a comment.");
    EXPECT_EQ(answers.boxes[0].caption, "Error");
    // The type also carries button flags, so only the icon bits are compared.
    EXPECT_EQ(answers.boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
}

}  // namespace

/*
 * Runs the Win32 file dialogs, the folder browser and menus with a test handler answering in place
 * of a user. Each dialog call reaches the handler as a FileDialogRequest, which the fixture
 * stores; the FileDialogAnswer it returns decides the call's result and the fields written back. A
 * test therefore sets the answer first, makes the call, then checks both the stored request and
 * the caller's own structure. The menu test needs no handler and works on a resource menu attached
 * to a window.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstring>
#include <fstream>
#include <thread>

#include "tests/platform/window_test_support.h"

namespace {

using platform::FileDialogAnswer;
using platform::FileDialogRequest;

class FileDialogs : public ::testing::Test {
protected:
    // The handler captures this fixture, so it must be removed before the fixture dies, or a later
    // dialog would write into a destroyed vector.
    void TearDown() override { platform::set_file_dialog_handler(nullptr); }

    // Answers every dialog with answer and keeps what was asked.
    void answer_with(FileDialogAnswer answer) {
        // The answer is captured by copy and serves every dialog until the next call replaces the
        // handler. Earlier requests stay in asked, so its size counts all dialogs of the test.
        platform::set_file_dialog_handler([this, answer](const FileDialogRequest& r) {
            asked.push_back(r);
            return answer;
        });
    }

    std::vector<FileDialogRequest> asked;
    QTemporaryDir dir;
};

TEST_F(FileDialogs, SaveShowsTheFiltersTitleAndFolderAndAddsTheDefaultExtension) {
    const std::string folder = dir.path().toStdString();
    // The path has no extension, so lpstrDefExt has something to add. The last value is a filter
    // index counted from 0: 1 picks "All Files", which comes back as nFilterIndex 2.
    answer_with({true, folder + "/results", "", 1});
    // This buffer goes both ways: its text is the proposed name, and the chosen full path
    // overwrites it.
    char file[MAX_PATH] = "2026_01_02";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof(ofn);
    // Names and patterns alternate, each ended by a null; the literal's own terminator supplies
    // the second null that closes the list.
    ofn.lpstrFilter = "CSV Files\0*.csv\0All Files\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrTitle = "Export";
    ofn.lpstrDefExt = "csv";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(QDir::currentPath(), before) << "OFN_NOCHANGEDIR keeps the current folder";
    ASSERT_EQ(asked.size(), 1u);
    const FileDialogRequest& r = asked[0];
    EXPECT_EQ(r.kind, FileDialogRequest::Kind::save);
    EXPECT_EQ(r.title, "Export");
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[0], (std::pair<std::string, std::string>{"CSV Files", "*.csv"}));
    EXPECT_EQ(r.filters[1], (std::pair<std::string, std::string>{"All Files", "*.*"}));
    // nFilterIndex counts from 1 and the request from 0, so 1 arrives as 0.
    EXPECT_EQ(r.filter_index, 0);
    EXPECT_EQ(r.initial_folder, folder);
    EXPECT_EQ(r.initial_name, "2026_01_02");
    EXPECT_EQ(r.flags, ofn.Flags);
    const std::string expected = folder + "/results.csv";
    EXPECT_EQ(std::string(file), expected);
    // The offset skips the folder and one slash, landing on the "r" of "results.csv";
    // nFileExtension points just past the dot.
    EXPECT_EQ(ofn.nFileOffset, folder.size() + 1);
    EXPECT_STREQ(file + ofn.nFileExtension, "csv");
    EXPECT_EQ(ofn.nFilterIndex, 2u) << "the filter the user picked";
}

TEST_F(FileDialogs, CancelBufferTooSmallAndMissingFileFail) {
    const std::string folder = dir.path().toStdString();
    char file[8] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;

    answer_with({false, "", "", -1});
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u) << "a cancel is no error";

    const std::string long_path = folder + "/a_rather_long_name.csv";
    // The temporary stream closes at the end of this statement, so the file exists before any
    // dialog returns its path.
    std::ofstream(long_path) << "x";
    answer_with({true, long_path, "", -1});
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    // When the path does not fit, the first two bytes of the buffer carry the size needed,
    // terminating null included.
    WORD needed = 0;
    std::memcpy(&needed, file, sizeof needed);
    EXPECT_EQ(needed, long_path.size() + 1);

    char big[MAX_PATH] = "";
    ofn.lpstrFile = big;
    ofn.nMaxFile = sizeof big;
    // With OFN_FILEMUSTEXIST the same call fails for the missing file and succeeds for the one
    // created above.
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR;
    answer_with({true, folder + "/missing.csv", "", -1});
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    answer_with({true, long_path, "", -1});
    EXPECT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(std::string(big), long_path);
}

TEST_F(FileDialogs, WideSaveFromAWorkerThread) {
    const std::string folder = dir.path().toStdString();
    answer_with({true, folder + "/Book \xc3\xa9t\xc3\xa9.xlsx", "", -1});
    WCHAR file[MAX_PATH] = u"";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    // The tab belongs to the filter's name; only nulls separate entries.
    ofn.lpstrFilter = u"Excel Spreadsheet File\t.xlsx\0*.xlsx\0";
    ofn.lpstrFile = file;
    // The wide call counts characters, not bytes, so sizeof would claim twice the room.
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = u"Choose file location";
    ofn.Flags = OFN_NOCHANGEDIR;
    BOOL ok = FALSE;
    std::thread worker([&] { ok = GetSaveFileNameW(&ofn); });
    // This thread keeps pumping until the request has arrived and joins only afterwards, so a
    // worker relying on the pump is not left waiting. The result is read after the join.
    window_test::pump_until([&] { return !asked.empty(); });
    worker.join();
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::u16string(file), QString::fromUtf8(folder + "/Book \xc3\xa9t\xc3\xa9.xlsx").toStdU16String());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Choose file location");
    EXPECT_EQ(asked[0].filters[0].first, "Excel Spreadsheet File\t.xlsx");
}

std::string g_selection_sent;

// BROWSEINFOA's lParam arrives here as data. TRUE tells the browser that the selection is a path
// string, not an item list.
int CALLBACK browse_callback(HWND browser, UINT msg, LPARAM, LPARAM data) {
    if (msg == BFFM_INITIALIZED) {
        g_selection_sent = reinterpret_cast<const char*>(data);
        SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, data);
    }
    return 0;
}

TEST_F(FileDialogs, FolderBrowserCallbackSetsTheSelectionAndItemsTellFoldersFromPlaces) {
    const std::string start = dir.path().toStdString();
    answer_with({true, start + "/out", "", -1});
    char display[MAX_PATH] = "";
    BROWSEINFOA info{};
    info.pszDisplayName = display;
    info.lpszTitle = "Export";
    info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
    info.lpfn = browse_callback;
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    // The caller owns the returned item and must free it; this test does so once with
    // CoTaskMemFree and once with ILFree.
    PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&info);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, FileDialogRequest::Kind::folder);
    EXPECT_EQ(asked[0].initial_folder, start) << "the callback's selection reaches the dialog";
    EXPECT_EQ(asked[0].title, "Export");
    EXPECT_STREQ(display, "out");
    char path[MAX_PATH];
    EXPECT_TRUE(SHGetPathFromIDListA(item, path));
    EXPECT_EQ(std::string(path), start + "/out");
    CoTaskMemFree(item);

    // A place with a name but no file-system path.
    answer_with({true, "", "Network", -1});
    item = SHBrowseForFolderA(&info);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(display, "Network");
    EXPECT_FALSE(SHGetPathFromIDListA(item, path));
    ILFree(item);

    // A cancel yields a null item, so there is nothing to free.
    answer_with({false, "", "", -1});
    EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);
}

TEST(Menus, ResourceMenuKeepsCheckEnableAndHighlightState) {
    const HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(101));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetMenuItemCount(bar), 5);
    EXPECT_EQ(GetMenuItemID(bar, 2), 40009u) << "Harmonics is a command on the bar";
    EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1)) << "Configure is a popup";
    // Engineering starts checked; checking Scientific by command reports the previous state.
    EXPECT_EQ(GetMenuState(bar, 40027, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(bar, 40027, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(bar, 40028, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(bar, 40028, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    // An unknown command gives -1 because 0 already means "was unchecked".
    EXPECT_EQ(CheckMenuItem(bar, 99999, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(-1));
    // The return value is the state before the call, so graying an enabled item reports
    // MF_ENABLED.
    EXPECT_EQ(EnableMenuItem(bar, 40024, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(bar, 40024, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));

    window_test::register_class("MenuTestWindow");
    const HWND hwnd = window_test::make_top_level("MenuTestWindow");
    ASSERT_TRUE(SetMenu(hwnd, bar));
    EXPECT_EQ(GetMenu(hwnd), bar);
    EXPECT_TRUE(HiliteMenuItem(hwnd, bar, 3, MF_BYPOSITION | MF_HILITE));
    EXPECT_EQ(GetMenuState(bar, 3, MF_BYPOSITION) & MF_HILITE, static_cast<UINT>(MF_HILITE));
    EXPECT_TRUE(DrawMenuBar(hwnd));
    // The popup's handle is fetched while the bar still exists, so that it can be tried again
    // after the bar is destroyed.
    const HMENU help = GetSubMenu(bar, 4);
    char text[32];
    // The length counts the ampersand but not the terminating null: "&About..." is 9.
    EXPECT_EQ(GetMenuStringA(help, 0, text, sizeof text, MF_BYPOSITION), 9);
    EXPECT_STREQ(text, "&About...");
    // The menu is destroyed while still attached and the window outlives it, which lets GetMenu
    // show that the window has let go of it.
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_EQ(GetMenu(hwnd), nullptr);
    EXPECT_EQ(GetMenuItemCount(help), -1) << "popups go with their menu";
    DestroyWindow(hwnd);
}

} // namespace

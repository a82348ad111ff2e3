#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <thread>

#include "platform/win/system_class.h"
#include "tests/platform/window_test_support.h"
#include "tests/support/x_display.h"

using namespace window_test;

namespace {

TEST(MessageBox, HandlerAnswersForAWorkerAndSeesWhatWasAsked) {
    register_class("CoreBoxOwner");
    const HWND owner = make_top_level("CoreBoxOwner");
    std::vector<platform::MessageBoxRequest> asked;
    std::thread::id handled_on;
    platform::set_message_box_handler([&](const platform::MessageBoxRequest& r) {
        asked.push_back(r);
        handled_on = std::this_thread::get_id();
        return IDNO;
    });
    int result = 0;
    std::thread worker([&] {
        result = MessageBoxA(owner, "Confirm Ztest", "Question", MB_YESNO | MB_ICONWARNING);
        PostQuitMessage(0);
    });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    worker.join();
    platform::set_message_box_handler(nullptr);
    EXPECT_EQ(result, IDNO);
    EXPECT_EQ(handled_on, std::this_thread::get_id()) << "boxes run on the user-interface thread";
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].owner, owner);
    EXPECT_EQ(asked[0].text, "Confirm Ztest");
    EXPECT_EQ(asked[0].caption, "Question");
    EXPECT_EQ(asked[0].type, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
}

struct BoxCase {
    UINT type;
    int buttons;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton click;  // NoButton: press Escape
    int expected;
};

TEST(MessageBox, RealBoxShowsTheButtonsAndIconAndReturnsTheChoice) {
    register_class("CoreBoxOwner");
    const HWND owner = make_top_level("CoreBoxOwner");
    const HWND pane = make_child("CoreBoxOwner", owner, 5, 0, 0, 50, 50);
    const BoxCase cases[] = {
        {MB_OK | MB_ICONINFORMATION, 1, QMessageBox::Information, QMessageBox::NoButton, IDOK},
        {MB_OKCANCEL, 2, QMessageBox::NoIcon, QMessageBox::NoButton, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, 2, QMessageBox::NoIcon, QMessageBox::Ok, IDOK},
        {MB_YESNO | MB_ICONWARNING, 2, QMessageBox::Warning, QMessageBox::No, IDNO},
        {MB_YESNOCANCEL | MB_ICONERROR, 3, QMessageBox::Critical, QMessageBox::NoButton, IDCANCEL},
        {MB_YESNOCANCEL, 3, QMessageBox::NoIcon, QMessageBox::Yes, IDYES},
        {MB_RETRYCANCEL | MB_ICONQUESTION, 2, QMessageBox::Question, QMessageBox::Retry, IDRETRY},
    };
    for (const BoxCase& c : cases) {
        int buttons = -1;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title, text;
        QWidget* parent = nullptr;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            poll.stop();
            buttons = static_cast<int>(box->buttons().size());
            icon = box->icon();
            title = box->windowTitle();
            text = box->text();
            parent = box->parentWidget();
            if (c.click == QMessageBox::NoButton) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(box, &escape);
            } else {
                box->button(c.click)->click();
            }
        });
        poll.start(5);
        EXPECT_EQ(MessageBoxA(pane, "Text here", "Title", c.type), c.expected) << "type " << c.type;
        EXPECT_EQ(buttons, c.buttons) << "type " << c.type;
        EXPECT_EQ(icon, c.icon) << "type " << c.type;
        EXPECT_EQ(title, "Title");
        EXPECT_EQ(text, "Text here");
        EXPECT_EQ(parent, platform::detail::window_widget(owner)) << "a child owner gives its top-level window";
    }
}

// A long caption over a short text still fits on the box's title bar.
TEST(MessageBox, RealBoxIsWideEnoughForItsCaption) {
    const char* caption = "Instrument incompatable with test, a caption far longer than its text";
    int width = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        poll.stop();
        width = box->width();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(5);
    EXPECT_EQ(MessageBoxA(nullptr, "OK", caption, MB_OK), IDOK);
    // The title bar also holds the window's icon and three buttons.
    const int title_bar_room = 100;
    EXPECT_GE(width, QFontMetrics(QApplication::font()).horizontalAdvance(caption) + title_bar_room);
}

// What a handler sees can be looked at as the engineer would see it: the box made as the real one,
// with its text drawn (dark pixels across its width, not one flat colour) and its button.
TEST(MessageBox, ARequestRendersAsTheRealBoxWithItsText) {
    platform::MessageBoxRequest request;
    request.caption = "Invalid Test";
    request.text = "Test 1 is invalid, Test Level must be between 0.0 and 99.9";
    request.type = MB_OK | MB_ICONINFORMATION;
    ASSERT_TRUE(platform::render_message_box_png(request, "message_box_invalid_test.png"));
    const QImage image("message_box_invalid_test.png");
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), QFontMetrics(QApplication::font()).horizontalAdvance(QString::fromStdString(request.text)));
    int dark_columns = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 100) {
                ++dark_columns;
                break;
            }
    EXPECT_GT(dark_columns, image.width() / 2) << "the text is drawn";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing is left open";
}


// Text on a light ground: most pixels light and some dark. Black, or one flat colour, is not.
bool box_test_shows_text(const QImage& image) {
    if (image.isNull()) return false;
    long light = 0, dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            light += grey > 180;
            dark += grey < 100;
        }
    const long all = static_cast<long>(image.width()) * image.height();
    return light > all / 2 && dark > all / 100;
}

// On an X display the windows the layer shows take the screen's own colormap, so a screen
// capture that honours colormaps reads a window lying wholly inside a lower one of the program
// from its own pixels: a drop-down list and a message box over their window came out black.
TEST(MessageBox, BoxAndDropDownListOverTheirWindowShowAsAScreenCaptureReadsThem) {
    if (!x_display::in_run_on_display()) return;
    register_class("CoreBoxOwner");
    const HWND owner = make_top_level("CoreBoxOwner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 700, 500);
    const HWND combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 40, 40, 200, 200,
                                       owner, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    for (const char* item : {"USB", "LAN", "Serial"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    ASSERT_TRUE(pump_until([&] { return platform::detail::window_widget(owner)->windowHandle()->isExposed(); }));

    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    QWidget* list = nullptr;
    ASSERT_TRUE(pump_until([&] {
        list = QApplication::activePopupWidget();
        return list && list->windowHandle() && list->windowHandle()->isExposed();
    }));
    list->repaint();
    const QImage list_capture = x_display::read_as_colormap_capture(list->windowHandle());
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);

    QImage box_capture;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
        poll.stop();
        box->repaint();
        box_capture = x_display::read_as_colormap_capture(box->windowHandle());
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(5);
    EXPECT_EQ(MessageBoxA(owner, "Test 1 is invalid, Test Level must be between 0.0 and 99.9", "Invalid Test",
                          MB_OK | MB_ICONINFORMATION),
              IDOK);
    DestroyWindow(owner);
    list_capture.save("drop_down_list_screen_capture_x.png");
    box_capture.save("message_box_screen_capture_x.png");
    EXPECT_TRUE(box_test_shows_text(list_capture)) << "the drop-down list as a screen capture reads it";
    EXPECT_TRUE(box_test_shows_text(box_capture)) << "the message box as a screen capture reads it";
}

} // namespace

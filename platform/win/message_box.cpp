// Message boxes: a real QMessageBox on the user-interface thread, whichever thread asks.
#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"

namespace platform {
namespace {

// Never destroyed (platform/forever.h): threads still running at exit may use it.
std::mutex& g_handler_lock = *new std::mutex;
std::function<int(const MessageBoxRequest&)>& g_handler = *new std::function<int(const MessageBoxRequest&)>;

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int result;
};

std::vector<ButtonChoice> buttons_for(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_CANCELTRYCONTINUE:
        return {{QMessageBox::Cancel, IDCANCEL}, {QMessageBox::Retry, IDTRYAGAIN}, {QMessageBox::Ignore, IDCONTINUE}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon icon_for(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Room on the title bar beside the caption: the window's icon and its buttons.
constexpr int kTitleBarExtras = 120;

// A box is at least as wide as its caption, as Windows sizes it, even for a short text.
void widen_for_caption(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const int wanted = QFontMetrics(QApplication::font()).horizontalAdvance(box.windowTitle()) + kTitleBarExtras;
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

using MadeButtons = std::vector<std::pair<QAbstractButton*, int>>;

// The box as the request asks for it: the one MessageBoxA shows and the one a test renders.
MadeButtons build_box(QMessageBox& box, const MessageBoxRequest& request) {
    box.setWindowTitle(QString::fromLocal8Bit(request.caption.c_str()));
    box.setText(QString::fromLocal8Bit(request.text.c_str()));
    box.setIcon(icon_for(request.type));
    widen_for_caption(box);
    const auto choices = buttons_for(request.type);
    MadeButtons made;
    for (const ButtonChoice& c : choices) made.emplace_back(box.addButton(c.button), c.result);
    const size_t def = std::min<size_t>((request.type & MB_DEFMASK) >> 8, made.size() - 1);
    box.setDefaultButton(static_cast<QPushButton*>(made[def].first));
    // Escape answers Cancel when there is one; a lone OK answers OK.
    for (const auto& [button, result] : made)
        if (result == IDCANCEL || made.size() == 1) box.setEscapeButton(button);
    return made;
}

int show_box(HWND owner, const MessageBoxRequest& request) {
    QWidget* parent = nullptr;
    if (auto* w = detail::find_window(detail::top_level_of(owner))) parent = w->widget;
    QMessageBox box(parent);
    const MadeButtons made = build_box(box, request);
    box.exec();
    for (const auto& [button, result] : made)
        if (box.clickedButton() == button) return result;
    return made.size() == 1 ? made.front().second : IDCANCEL;
}

} // namespace

bool render_message_box_png(const MessageBoxRequest& request, const std::string& path) {
    return ui_thread::call([&]() -> bool {
        QMessageBox box;
        build_box(box, request);
        // Shown without a window on the screen, so that the box lays itself out as when shown.
        box.setAttribute(Qt::WA_DontShowOnScreen);
        box.show();
        const QImage image = box.grab().toImage();
        box.hide();
        return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
    });
}

void set_message_box_handler(std::function<int(const MessageBoxRequest&)> handler) {
    std::lock_guard<std::mutex> hold(g_handler_lock);
    g_handler = std::move(handler);
}

} // namespace platform

using namespace platform;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    MessageBoxRequest request;
    request.owner = owner;
    request.text = text ? text : "";
    // A null caption shows the system's "Error".
    request.caption = caption ? caption : "Error";
    request.type = type;
    std::function<int(const MessageBoxRequest&)> handler;
    {
        std::lock_guard<std::mutex> hold(g_handler_lock);
        handler = g_handler;
    }
    return ui_thread::call([&]() -> int {
        if (handler) return handler(request);
        return show_box(owner, request);
    });
}

BOOL MessageBeep(UINT) {
    ui_thread::run([] { QApplication::beep(); });
    return TRUE;
}

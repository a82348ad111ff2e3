// Native windows on an X display take the screen's own colormap, so that captures read them.
//
// The toolkit gives each X window a colormap of its own. A capture that honours colormaps (xwd
// and the readers built like it) then takes a window lying wholly inside a lower window of the
// program for part of that lower one and reads its pixels from there, where they are covered:
// message boxes over their dialogs and drop-down lists over their pages came out black, drawn
// as they were. A window of the screen's own visual shows the same with the screen's colormap.
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "platform/win/window_internal.h"

namespace platform::detail {
namespace {

// Taken from the libxcb the toolkit's X platform loaded; on any other platform there is none,
// and nothing is done.
struct Xcb {
    decltype(&xcb_get_setup) get_setup = nullptr;
    decltype(&xcb_setup_roots_iterator) roots = nullptr;
    decltype(&xcb_screen_next) next_screen = nullptr;
    decltype(&xcb_query_tree) query_tree = nullptr;
    decltype(&xcb_query_tree_reply) query_tree_reply = nullptr;
    decltype(&xcb_get_window_attributes) attributes = nullptr;
    decltype(&xcb_get_window_attributes_reply) attributes_reply = nullptr;
    decltype(&xcb_change_window_attributes) change_attributes = nullptr;
    decltype(&xcb_flush) flush = nullptr;
    xcb_connection_t* connection = nullptr;

    template <class Fn>
    static bool take(void* library, const char* name, Fn& fn) {
        fn = reinterpret_cast<Fn>(dlsym(library, name));
        return fn != nullptr;
    }

    bool load() {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection()) return false;
        void* library = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
        if (!library) return false;
        connection = x11->connection();
        return take(library, "xcb_get_setup", get_setup) && take(library, "xcb_setup_roots_iterator", roots) &&
               take(library, "xcb_screen_next", next_screen) && take(library, "xcb_query_tree", query_tree) &&
               take(library, "xcb_query_tree_reply", query_tree_reply) &&
               take(library, "xcb_get_window_attributes", attributes) &&
               take(library, "xcb_get_window_attributes_reply", attributes_reply) &&
               take(library, "xcb_change_window_attributes", change_attributes) && take(library, "xcb_flush", flush);
    }
};

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

const xcb_screen_t* screen_of_root(const Xcb& xcb, xcb_window_t root) {
    for (xcb_screen_iterator_t it = xcb.roots(xcb.get_setup(xcb.connection)); it.rem; xcb.next_screen(&it))
        if (it.data->root == root) return it.data;
    return nullptr;
}

void take_screen_colormap(const Xcb& xcb, xcb_window_t window) {
    const ReplyPtr<xcb_query_tree_reply_t> tree(
        xcb.query_tree_reply(xcb.connection, xcb.query_tree(xcb.connection, window), nullptr));
    const ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb.attributes_reply(xcb.connection, xcb.attributes(xcb.connection, window), nullptr));
    if (!tree || !attributes) return;
    const xcb_screen_t* screen = screen_of_root(xcb, tree->root);
    // Another visual needs the colormap made for it.
    if (!screen || attributes->visual != screen->root_visual || attributes->colormap == screen->default_colormap)
        return;
    const uint32_t colormap = screen->default_colormap;
    xcb.change_attributes(xcb.connection, window, XCB_CW_COLORMAP, &colormap);
    xcb.flush(xcb.connection);
}

class ScreenColormaps : public QObject {
public:
    explicit ScreenColormaps(const Xcb& xcb) : QObject(QCoreApplication::instance()), xcb_(xcb) {}

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::PlatformSurface && watched->isWindowType() &&
            static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
            take_screen_colormap(xcb_, static_cast<xcb_window_t>(static_cast<QWindow*>(watched)->winId()));
        return false;
    }

private:
    Xcb xcb_;
};

} // namespace

void install_screen_colormaps() {
    Xcb xcb;
    if (!xcb.load()) return;
    QCoreApplication::instance()->installEventFilter(new ScreenColormaps(xcb));
}

} // namespace platform::detail

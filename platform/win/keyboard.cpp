// Keyboard input: Qt key events become key messages in the queue, and go back to the widgets
// when the program passes them to the default procedure.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <array>
#include <atomic>

#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"

namespace platform::detail {
namespace {

struct KeyPair {
    int qt;
    UINT vk;
};

constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},    {Qt::Key_Tab, VK_TAB},          {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},       {Qt::Key_Return, VK_RETURN},    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},       {Qt::Key_Control, VK_CONTROL},  {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},       {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},       {Qt::Key_PageUp, VK_PRIOR},     {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},           {Qt::Key_Home, VK_HOME},        {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},             {Qt::Key_Right, VK_RIGHT},      {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Select, VK_SELECT},     {Qt::Key_Print, VK_SNAPSHOT},   {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},     {Qt::Key_Help, VK_HELP},        {Qt::Key_Meta, VK_LWIN},
    {Qt::Key_Menu, VK_APPS},         {Qt::Key_NumLock, VK_NUMLOCK},  {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Semicolon, VK_OEM_1},   {Qt::Key_Colon, VK_OEM_1},      {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Equal, VK_OEM_PLUS},    {Qt::Key_Comma, VK_OEM_COMMA},  {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},   {Qt::Key_Underscore, VK_OEM_MINUS}, {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD}, {Qt::Key_Slash, VK_OEM_2},     {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3},   {Qt::Key_AsciiTilde, VK_OEM_3},
};

// The virtual key of a Qt key event; 0 for keys the program has no code for.
UINT virtual_key(const QKeyEvent& ke) {
    const int key = ke.key();
    if (ke.modifiers() & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return VK_NUMPAD0 + static_cast<UINT>(key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Asterisk: return VK_MULTIPLY;
        case Qt::Key_Plus: return VK_ADD;
        case Qt::Key_Minus: return VK_SUBTRACT;
        case Qt::Key_Period: return VK_DECIMAL;
        case Qt::Key_Slash: return VK_DIVIDE;
        default: break;
        }
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + static_cast<UINT>(key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + static_cast<UINT>(key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    for (const KeyPair& k : kKeys)
        if (k.qt == key) return k.vk;
    return 0;
}

int qt_key(UINT vk) {
    if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + static_cast<int>(vk - 'A');
    if (vk >= '0' && vk <= '9') return Qt::Key_0 + static_cast<int>(vk - '0');
    if (vk >= VK_F1 && vk <= VK_F1 + 23) return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    for (const KeyPair& k : kKeys)
        if (k.vk == vk) return k.qt;
    return Qt::Key_unknown;
}

std::array<BYTE, 256> g_key_state{};
int g_replaying = 0;

constexpr BYTE kDown = 0x80;
constexpr BYTE kToggled = 0x01;

void set_key(UINT vk, bool down) {
    BYTE& s = g_key_state[vk & 0xFF];
    if (down && !(s & kDown)) s ^= kToggled;
    s = down ? static_cast<BYTE>(s | kDown) : static_cast<BYTE>(s & ~kDown);
}

bool key_down(UINT vk) {
    return (g_key_state[vk & 0xFF] & kDown) != 0;
}

LPARAM key_lparam(const QKeyEvent& ke, bool press) {
    LPARAM lp = 1 | (static_cast<LPARAM>(ke.nativeScanCode() & 0xFF) << 16);
    if (ke.modifiers() & Qt::AltModifier) lp |= LPARAM{1} << 29;
    if (press && ke.isAutoRepeat()) lp |= LPARAM{1} << 30;
    if (!press) lp |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
    return static_cast<LPARAM>(static_cast<DWORD>(lp));
}

bool is_modifier(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}

// While the program's own loop runs, key events go to it as messages before Qt sees them, so
// Tab and Shift+Tab reach the accelerator table instead of Qt's focus chain. Modal loops of
// message boxes and dialogs keep Qt's own keyboard handling.
class KeyFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (e->type() == QEvent::KeyPress && !g_replaying && !is_modifier(static_cast<QKeyEvent*>(e)->key()))
            keyboard_used_in(widget);
        if (g_replaying || foreign_loop_running()) return false;
        HWND hwnd = widget_window(widget);
        if (!hwnd) return false;
        if (const HWND holder = widget->isWindow() ? hidden_holder_of_keys(hwnd) : nullptr) {
            hwnd = holder;
            QWidget* held = find_window(holder)->widget;
            widget = held->focusProxy() ? held->focusProxy() : held;
        }
        auto* ke = static_cast<QKeyEvent*>(e);
        const UINT vk = virtual_key(*ke);
        if (!vk) return false;
        const bool press = e->type() == QEvent::KeyPress;
        const bool alt = (ke->modifiers() & Qt::AltModifier) != 0;
        const UINT msg = press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        post_key_message(hwnd, msg, vk, key_lparam(*ke, press), std::shared_ptr<QEvent>(ke->clone()),
                         QPointer<QWidget>(widget));
        return true;
    }
};

// Qt would move the focus on Tab; only text boxes that take tabs get it.
bool takes_tab(const QWidget* widget) {
    return widget->inherits("QPlainTextEdit") || widget->inherits("QTextEdit");
}

void replay(QWidget* receiver, const QKeyEvent& ke) {
    if (!receiver) return;
    if ((ke.key() == Qt::Key_Tab || ke.key() == Qt::Key_Backtab) && !takes_tab(receiver)) return;
    std::unique_ptr<QKeyEvent> copy(ke.clone());
    ++g_replaying;
    QCoreApplication::sendEvent(receiver, copy.get());
    --g_replaying;
}

char char_of_key(UINT vk, bool shift) {
    if (vk >= 'A' && vk <= 'Z') return static_cast<char>(shift ? vk : vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9' && !shift) return static_cast<char>(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<char>('0' + (vk - VK_NUMPAD0));
    switch (vk) {
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 0x1B;
    case VK_SPACE: return ' ';
    default: return 0;
    }
}

QString text_of(const MSG& msg, const KeyOrigin& origin) {
    if (origin.event) return static_cast<const QKeyEvent*>(origin.event.get())->text();
    const char c = char_of_key(static_cast<UINT>(msg.wParam), key_down(VK_SHIFT));
    if (!c) return QString();
    if (key_down(VK_CONTROL) && std::isalpha(static_cast<unsigned char>(c)))
        return QString(QChar(std::toupper(static_cast<unsigned char>(c)) - '@'));
    return QString(QChar(c));
}

} // namespace

void install_keyboard_filter() {
    static KeyFilter* filter = new KeyFilter;
    qApp->installEventFilter(filter);
}

void key_message_retrieved(const MSG& msg) {
    const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    const bool up = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
    if (!down && !up) return;
    if (const KeyOrigin origin = key_origin_of(msg); origin.event) {
        const Qt::KeyboardModifiers mods = static_cast<const QKeyEvent*>(origin.event.get())->modifiers();
        set_key(VK_SHIFT, (mods & Qt::ShiftModifier) != 0);
        set_key(VK_CONTROL, (mods & Qt::ControlModifier) != 0);
        set_key(VK_MENU, (mods & Qt::AltModifier) != 0);
    }
    // The key itself last: releasing Shift may still carry the Shift modifier.
    set_key(static_cast<UINT>(msg.wParam), down);
}

std::function<void()> key_replay(const KeyOrigin& origin, UINT msg) {
    auto* ke = static_cast<QKeyEvent*>(origin.event.get());
    const bool has_text = !ke->text().isEmpty() && ke->type() == QEvent::KeyPress;
    // A key with text reaches Qt with its WM_CHAR, as Windows edits type on WM_CHAR.
    if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && has_text) return {};
    std::shared_ptr<QEvent> event = origin.event;
    QPointer<QWidget> receiver = origin.receiver;
    return [event, receiver] { replay(receiver, *static_cast<QKeyEvent*>(event.get())); };
}

bool key_default(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    Window* w = find_window(hwnd);
    if (!w || !w->is_system() || !w->widget) return false;
    QWidget* target = w->widget->focusProxy() ? w->widget->focusProxy() : w->widget.data();
    const bool release = msg == WM_KEYUP || msg == WM_SYSKEYUP;
    const Qt::KeyboardModifiers mods = (key_down(VK_SHIFT) ? Qt::ShiftModifier : Qt::NoModifier) |
                                       (key_down(VK_CONTROL) ? Qt::ControlModifier : Qt::NoModifier);
    if (msg == WM_CHAR || msg == WM_SYSCHAR) {
        const char c = static_cast<char>(wparam);
        const UINT vk = c == '\r' ? VK_RETURN : c == '\b' ? VK_BACK : c == 0x1B ? VK_ESCAPE : c == '\t' ? VK_TAB
                        : std::isalpha(static_cast<unsigned char>(c)) ? static_cast<UINT>(std::toupper(static_cast<unsigned char>(c)))
                        : std::isdigit(static_cast<unsigned char>(c)) ? static_cast<UINT>(c) : 0;
        QKeyEvent ke(QEvent::KeyPress, vk ? qt_key(vk) : Qt::Key_unknown, mods, QString(QChar(static_cast<unsigned char>(c))));
        replay(target, ke);
        return true;
    }
    const UINT vk = static_cast<UINT>(wparam);
    // Keys with text are typed by their WM_CHAR.
    if (!release && char_of_key(vk, false)) return false;
    QKeyEvent ke(release ? QEvent::KeyRelease : QEvent::KeyPress, qt_key(vk), mods, QString(), (lparam >> 30) & 1);
    replay(target, ke);
    return true;
}

} // namespace platform::detail

using namespace platform;

BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    const UINT m = msg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_KEYUP && m != WM_SYSKEYUP) return FALSE;
    if (m == WM_KEYUP || m == WM_SYSKEYUP) return TRUE;
    return ui_thread::call([&]() -> BOOL {
        const detail::KeyOrigin origin = detail::key_origin_of(*msg);
        const QString text = detail::text_of(*msg, origin);
        const UINT char_msg = m == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
        const QByteArray bytes = text.toLatin1();
        // Characters are read next, before any key posted after this one.
        for (int i = bytes.size() - 1; i >= 0; --i) {
            MSG c = *msg;
            c.message = char_msg;
            c.wParam = static_cast<unsigned char>(bytes[i]);
            detail::post_front(c, i == 0 ? origin : detail::KeyOrigin{});
        }
        return TRUE;
    });
}

SHORT GetKeyState(int virtual_key) {
    return ui_thread::call([&]() -> SHORT {
        const BYTE s = detail::g_key_state[static_cast<unsigned>(virtual_key) & 0xFF];
        return static_cast<SHORT>(((s & detail::kDown) ? 0x8000 : 0) | (s & detail::kToggled));
    });
}

SHORT GetAsyncKeyState(int virtual_key) {
    return ui_thread::call([&]() -> SHORT {
        const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
        switch (virtual_key) {
        case VK_SHIFT: return (mods & Qt::ShiftModifier) ? static_cast<SHORT>(0x8000) : 0;
        case VK_CONTROL: return (mods & Qt::ControlModifier) ? static_cast<SHORT>(0x8000) : 0;
        case VK_MENU: return (mods & Qt::AltModifier) ? static_cast<SHORT>(0x8000) : 0;
        case VK_LBUTTON: return (QGuiApplication::mouseButtons() & Qt::LeftButton) ? static_cast<SHORT>(0x8000) : 0;
        case VK_RBUTTON: return (QGuiApplication::mouseButtons() & Qt::RightButton) ? static_cast<SHORT>(0x8000) : 0;
        default: return static_cast<SHORT>(detail::key_down(static_cast<UINT>(virtual_key)) ? 0x8000 : 0);
        }
    });
}

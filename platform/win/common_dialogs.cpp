// File and folder dialogs: Qt's own dialogs (never the desktop's, so they work offscreen too)
// behind one replaceable handler, and the shell items the folder browser returns.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/platform.h"
#include "platform/win/dialogs.h"
#include "platform/win/ui_thread.h"
#include "platform/win/window_internal.h"

// A shell item as the folder browser hands it out: one block, freed with CoTaskMemFree.
struct ITEMIDLIST {
    std::uint32_t magic;
    std::uint32_t file_system;
    char names[1];  // the path, NUL, the display name, NUL
};

namespace platform {
namespace {

using Kind = FileDialogRequest::Kind;

// Never destroyed (platform/forever.h): threads still running at exit may use it.
std::mutex& g_handler_lock = *new std::mutex;
std::function<FileDialogAnswer(const FileDialogRequest&)>& g_handler = *new std::function<FileDialogAnswer(const FileDialogRequest&)>;
thread_local DWORD g_last_error = 0;

constexpr std::uint32_t kItemMagic = 0x4C444950;  // "PIDL"

QString from_local(const std::string& s) {
    return QString::fromLocal8Bit(s.c_str());
}

std::string to_local(const QString& s) {
    return s.toLocal8Bit().toStdString();
}

// Pairs of display text and patterns, each NUL-ended, ended by an empty string.
template <class Char>
std::vector<std::string> split_double_nul(const Char* list) {
    std::vector<std::string> parts;
    if (!list) return parts;
    while (*list) {
        const Char* end = list;
        while (*end) ++end;
        if constexpr (sizeof(Char) == 1) parts.emplace_back(list, end);
        else parts.push_back(to_local(QString::fromUtf16(list, end - list)));
        list = end + 1;
    }
    return parts;
}

std::vector<std::pair<std::string, std::string>> filter_pairs(const std::vector<std::string>& parts) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

bool has_wildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

QString qt_filter(const std::pair<std::string, std::string>& f) {
    QString display = from_local(f.first);
    display.replace(QLatin1Char('\t'), QLatin1Char(' '));
    QString patterns = from_local(f.second);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return display.simplified() + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

FileDialogAnswer show_real_dialog(const FileDialogRequest& r) {
    QWidget* parent = nullptr;
    if (auto* w = detail::find_window(detail::top_level_of(r.owner))) parent = w->widget;
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    for (const auto& f : r.filters) filters << qt_filter(f);
    if (filters.isEmpty() && has_wildcard(r.initial_name)) filters << from_local(r.initial_name);
    switch (r.kind) {
    case Kind::open:
        dialog.setWindowTitle(r.title.empty() ? QStringLiteral("Open") : from_local(r.title));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode((r.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        break;
    case Kind::save:
        dialog.setWindowTitle(r.title.empty() ? QStringLiteral("Save As") : from_local(r.title));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !(r.flags & OFN_OVERWRITEPROMPT));
        break;
    case Kind::folder:
        dialog.setWindowTitle(QStringLiteral("Browse For Folder"));
        dialog.setLabelText(QFileDialog::LookIn, from_local(r.title));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (r.filter_index >= 0 && r.filter_index < filters.size()) dialog.selectNameFilter(filters[r.filter_index]);
    }
    if (!r.initial_folder.empty()) dialog.setDirectory(from_local(r.initial_folder));
    if (!r.initial_name.empty() && !has_wildcard(r.initial_name)) dialog.selectFile(from_local(r.initial_name));
    if (!r.default_extension.empty()) dialog.setDefaultSuffix(from_local(r.default_extension));

    FileDialogAnswer answer;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return answer;
    answer.accepted = true;
    answer.path = to_local(dialog.selectedFiles().front());
    answer.filter_index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    return answer;
}

// Asks the handler or the real dialog, on the user-interface thread.
FileDialogAnswer ask(const FileDialogRequest& request) {
    std::function<FileDialogAnswer(const FileDialogRequest&)> handler;
    {
        std::lock_guard<std::mutex> hold(g_handler_lock);
        handler = g_handler;
    }
    return ui_thread::call([&]() -> FileDialogAnswer {
        if (handler) return handler(request);
        return show_real_dialog(request);
    });
}

size_t name_offset(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The path the program gets: the default extension added to a name without one.
std::string finished_path(std::string path, const std::string& default_extension) {
    const std::string name = path.substr(name_offset(path));
    if (!default_extension.empty() && !name.empty() && name.find('.') == std::string::npos)
        path += "." + default_extension;
    return path;
}

// A real dialog never returns a name the flags rule out; an answering handler is held to them too.
bool allowed_by_flags(const std::string& path, DWORD flags) {
    const QFileInfo info(from_local(path));
    if ((flags & OFN_FILEMUSTEXIST) && !info.isFile()) return false;
    if ((flags & OFN_PATHMUSTEXIST) && !info.absoluteDir().exists()) return false;
    return true;
}

// What both structure forms share.
struct FileAsk {
    FileDialogRequest request;
    DWORD max_file = 0;
};

// Runs the dialog and gives the finished path, or sets the error and gives nothing.
bool run_file_dialog(const FileAsk& ask_for, std::string& path, int& filter_index) {
    g_last_error = 0;
    const FileDialogAnswer answer = ask(ask_for.request);
    if (!answer.accepted || answer.path.empty()) return false;
    path = finished_path(answer.path, ask_for.request.default_extension);
    if (!allowed_by_flags(path, ask_for.request.flags)) {
        g_last_error = FNERR_INVALIDFILENAME;
        return false;
    }
    filter_index = answer.filter_index >= 0 ? answer.filter_index : ask_for.request.filter_index;
    if (!(ask_for.request.flags & OFN_NOCHANGEDIR)) QDir::setCurrent(QFileInfo(from_local(path)).absolutePath());
    return true;
}

void set_offsets(const std::string& path, WORD& file_offset, WORD& extension_offset) {
    const size_t at = name_offset(path);
    const size_t dot = path.find_last_of('.');
    file_offset = static_cast<WORD>(at);
    extension_offset = static_cast<WORD>(dot != std::string::npos && dot >= at ? dot + 1 : path.size());
}

FileAsk ask_from(const OPENFILENAMEA& ofn, Kind kind) {
    FileAsk a;
    a.request.kind = kind;
    a.request.owner = ofn.hwndOwner;
    a.request.title = ofn.lpstrTitle ? ofn.lpstrTitle : "";
    a.request.filters = filter_pairs(split_double_nul(ofn.lpstrFilter));
    a.request.filter_index = ofn.nFilterIndex > 0 ? static_cast<int>(ofn.nFilterIndex) - 1 : 0;
    a.request.initial_folder = ofn.lpstrInitialDir ? ofn.lpstrInitialDir : "";
    if (ofn.lpstrFile && ofn.nMaxFile) a.request.initial_name.assign(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile));
    a.request.default_extension = ofn.lpstrDefExt ? ofn.lpstrDefExt : "";
    a.request.flags = ofn.Flags;
    a.max_file = ofn.nMaxFile;
    return a;
}

BOOL file_dialog_a(LPOPENFILENAMEA ofn, Kind kind) {
    g_last_error = 0;
    if (!ofn || ofn->lStructSize < offsetof(OPENFILENAMEA, pvReserved) || !ofn->lpstrFile) {
        g_last_error = ofn ? CDERR_INITIALIZATION : CDERR_STRUCTSIZE;
        return FALSE;
    }
    std::string path;
    int filter_index = 0;
    if (!run_file_dialog(ask_from(*ofn, kind), path, filter_index)) return FALSE;
    if (path.size() + 1 > ofn->nMaxFile) {
        g_last_error = FNERR_BUFFERTOOSMALL;
        if (ofn->nMaxFile >= sizeof(WORD)) {
            const WORD needed = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
            std::memcpy(ofn->lpstrFile, &needed, sizeof needed);
        }
        return FALSE;
    }
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    set_offsets(path, ofn->nFileOffset, ofn->nFileExtension);
    ofn->nFilterIndex = static_cast<DWORD>(filter_index + 1);
    const std::string title = path.substr(name_offset(path));
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > title.size())
        std::memcpy(ofn->lpstrFileTitle, title.c_str(), title.size() + 1);
    return TRUE;
}

std::string from_wide(LPCWSTR text) {
    if (!text) return {};
    return to_local(QString::fromUtf16(text));
}

// ---- Folder browser ----

const char* const kBrowserClass = "CaldrixFolderBrowser";

std::string item_path(PCIDLIST_ABSOLUTE item);

// The browser's window: the callback sends it the selection to start from.
LRESULT CALLBACK browser_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == BFFM_SETSELECTIONA) {
        auto* selection = reinterpret_cast<std::string*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (!selection) return 0;
        if (wparam) *selection = lparam ? reinterpret_cast<LPCSTR>(lparam) : "";
        else *selection = item_path(reinterpret_cast<PCIDLIST_ABSOLUTE>(lparam));
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

void ensure_browser_class() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = browser_proc;
        wc.lpszClassName = kBrowserClass;
        RegisterClassExA(&wc);
    });
}

const ITEMIDLIST* valid_item(PCIDLIST_ABSOLUTE item) {
    return item && item->magic == kItemMagic ? item : nullptr;
}

std::string item_path(PCIDLIST_ABSOLUTE item) {
    const ITEMIDLIST* i = valid_item(item);
    return i && i->file_system ? std::string(i->names) : std::string();
}

PIDLIST_ABSOLUTE make_item(const std::string& path, const std::string& display) {
    const size_t size = offsetof(ITEMIDLIST, names) + path.size() + 1 + display.size() + 1;
    auto* item = static_cast<ITEMIDLIST*>(std::calloc(1, size));
    if (!item) return nullptr;
    item->magic = kItemMagic;
    item->file_system = path.empty() ? 0 : 1;
    std::memcpy(item->names, path.c_str(), path.size() + 1);
    std::memcpy(item->names + path.size() + 1, display.c_str(), display.size() + 1);
    return item;
}

std::string display_name_of(const FileDialogAnswer& answer) {
    if (!answer.display_name.empty()) return answer.display_name;
    std::string path = answer.path;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::string name = path.substr(name_offset(path));
    return name.empty() ? path : name;
}

PIDLIST_ABSOLUTE browse(const BROWSEINFOA& info) {
    ensure_browser_class();
    std::string selection;
    const HWND browser = CreateWindowExA(0, kBrowserClass, "Browse For Folder", WS_POPUP | WS_CAPTION, 0, 0, 0, 0,
                                         info.hwndOwner, nullptr, nullptr, nullptr);
    if (browser) SetWindowLongPtrA(browser, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&selection));
    if (browser && info.lpfn) info.lpfn(browser, BFFM_INITIALIZED, 0, info.lParam);

    FileDialogRequest request;
    request.kind = Kind::folder;
    request.owner = info.hwndOwner;
    request.title = info.lpszTitle ? info.lpszTitle : "";
    request.initial_folder = selection;
    request.flags = info.ulFlags;
    const FileDialogAnswer answer = ask(request);
    if (browser) DestroyWindow(browser);

    if (!answer.accepted) return nullptr;
    const std::string display = display_name_of(answer);
    // Places outside the file system cannot be chosen when only folders may be.
    if (answer.path.empty() && (display.empty() || (info.ulFlags & BIF_RETURNONLYFSDIRS))) return nullptr;
    if (info.pszDisplayName) {
        const size_t n = std::min<size_t>(display.size(), MAX_PATH - 1);
        std::memcpy(info.pszDisplayName, display.data(), n);
        info.pszDisplayName[n] = '\0';
    }
    return make_item(answer.path, display);
}

} // namespace

void set_file_dialog_handler(std::function<FileDialogAnswer(const FileDialogRequest&)> handler) {
    std::lock_guard<std::mutex> hold(g_handler_lock);
    g_handler = std::move(handler);
}

} // namespace platform

using namespace platform;

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) {
    return file_dialog_a(ofn, FileDialogRequest::Kind::open);
}

BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) {
    return file_dialog_a(ofn, FileDialogRequest::Kind::save);
}

BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) {
    g_last_error = 0;
    if (!ofn || ofn->lStructSize < offsetof(OPENFILENAMEW, pvReserved) || !ofn->lpstrFile) {
        g_last_error = ofn ? CDERR_INITIALIZATION : CDERR_STRUCTSIZE;
        return FALSE;
    }
    FileAsk a;
    a.request.kind = FileDialogRequest::Kind::save;
    a.request.owner = ofn->hwndOwner;
    a.request.title = from_wide(ofn->lpstrTitle);
    a.request.filters = filter_pairs(split_double_nul(ofn->lpstrFilter));
    a.request.filter_index = ofn->nFilterIndex > 0 ? static_cast<int>(ofn->nFilterIndex) - 1 : 0;
    a.request.initial_folder = from_wide(ofn->lpstrInitialDir);
    if (ofn->nMaxFile) {
        size_t n = 0;
        while (n < ofn->nMaxFile && ofn->lpstrFile[n]) ++n;
        a.request.initial_name = to_local(QString::fromUtf16(ofn->lpstrFile, static_cast<qsizetype>(n)));
    }
    a.request.default_extension = from_wide(ofn->lpstrDefExt);
    a.request.flags = ofn->Flags;
    a.max_file = ofn->nMaxFile;

    std::string path;
    int filter_index = 0;
    if (!run_file_dialog(a, path, filter_index)) return FALSE;
    const std::u16string wide = from_local(path).toStdU16String();
    if (wide.size() + 1 > ofn->nMaxFile) {
        g_last_error = FNERR_BUFFERTOOSMALL;
        if (ofn->nMaxFile >= 1) ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(wide.size() + 1, 0xFFFF));
        return FALSE;
    }
    std::memcpy(ofn->lpstrFile, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    const std::u16string::size_type slash = wide.find_last_of(u'/');
    const size_t at = slash == std::u16string::npos ? 0 : slash + 1;
    const std::u16string::size_type dot = wide.find_last_of(u'.');
    ofn->nFileOffset = static_cast<WORD>(at);
    ofn->nFileExtension = static_cast<WORD>(dot != std::u16string::npos && dot >= at ? dot + 1 : wide.size());
    ofn->nFilterIndex = static_cast<DWORD>(filter_index + 1);
    return TRUE;
}

DWORD CommDlgExtendedError() {
    return g_last_error;
}

PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA info) {
    if (!info) return nullptr;
    return ui_thread::call([&] { return browse(*info); });
}

BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE item, LPSTR path) {
    if (!path) return FALSE;
    path[0] = '\0';
    const std::string p = item_path(item);
    if (p.empty() || p.size() >= MAX_PATH) return FALSE;
    std::memcpy(path, p.c_str(), p.size() + 1);
    return TRUE;
}

void ILFree(PIDLIST_ABSOLUTE item) {
    std::free(item);
}

void CoTaskMemFree(LPVOID memory) {
    std::free(memory);
}

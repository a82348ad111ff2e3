// Shell folders, the private temporary folder and plain file and folder calls.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/instance_folder.h"
#include "platform/win/files.h"

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string home_folder() {
    std::string home = env("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = ::getpwuid(::getuid())) return pw->pw_dir ? pw->pw_dir : "";
    return "";
}

// An XDG base folder from its variable, which counts only when it is an absolute path.
std::string xdg_base(const char* variable, const std::string& fallback_under_home, bool current) {
    if (current) {
        const std::string v = env(variable);
        if (!v.empty() && v[0] == '/') return v;
    }
    const std::string home = home_folder();
    return home.empty() ? "" : home + "/" + fallback_under_home;
}

// The user folder named in user-dirs.dirs (XDG_DOCUMENTS_DIR="$HOME/Documents"), or empty.
std::string user_dir_setting(const char* key) {
    std::ifstream in(xdg_base("XDG_CONFIG_HOME", ".config", true) + "/user-dirs.dirs");
    const std::string prefix = std::string(key) + "=";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) != 0) continue;
        std::string v = line.substr(prefix.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.rfind("$HOME", 0) == 0) v = home_folder() + v.substr(5);
        if (!v.empty() && v[0] == '/') return v;
    }
    return "";
}

std::string user_folder(const char* key, const char* default_name, bool current) {
    if (current) {
        const std::string setting = user_dir_setting(key);
        if (!setting.empty()) return setting;
    }
    const std::string home = home_folder();
    return home.empty() ? "" : home + "/" + default_name;
}

// The folder's path, or empty for an unknown id or an unknown home folder.
std::string shell_folder(int folder, bool current, bool* known) {
    *known = true;
    switch (folder) {
    case CSIDL_LOCAL_APPDATA: return xdg_base("XDG_DATA_HOME", ".local/share", current);
    case CSIDL_PERSONAL: return user_folder("XDG_DOCUMENTS_DIR", "Documents", current);
    case CSIDL_MYPICTURES: return user_folder("XDG_PICTURES_DIR", "Pictures", current);
    default: *known = false; return "";
    }
}

void make_path(const std::string& path) {
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') ::mkdir(path.substr(0, pos).c_str(), 0777);
    }
}

HRESULT folder_path(int folder, DWORD flags, std::string* out) {
    bool known = false;
    std::string path = shell_folder(folder & ~CSIDL_FLAG_CREATE, flags != SHGFP_TYPE_DEFAULT, &known);
    if (!known) return E_INVALIDARG;
    if (path.empty()) return E_FAIL;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (folder & CSIDL_FLAG_CREATE) make_path(path);
    *out = path;
    return S_OK;
}

// A folder that only its owner may use: it must be our own real folder, never a link.
bool private_folder_ready(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

// The user's private folder, shared by the running instances.
std::string user_temp_root() {
    const std::string runtime = env("XDG_RUNTIME_DIR");
    if (!runtime.empty() && runtime[0] == '/') {
        const std::string path = runtime + "/caldrix";
        if (private_folder_ready(path)) return path;
    }
    std::string base = env("TMPDIR");
    if (base.empty() || base[0] != '/') base = "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string path = base + "/caldrix-" + std::to_string(::getuid());
    return private_folder_ready(path) ? path : "";
}

// This instance's own folder inside it.
std::string temp_folder() {
    const std::string root = user_temp_root();
    return root.empty() ? "" : platform::detail::instance_folder(root);
}

} // namespace

HRESULT WINAPI SHGetFolderPathA(HWND, int folder, HANDLE, DWORD flags, LPSTR path) {
    if (!path) return E_INVALIDARG;
    std::string found;
    const HRESULT hr = folder_path(folder, flags, &found);
    if (FAILED(hr)) return hr;
    if (found.size() >= MAX_PATH) return E_FAIL;
    std::memcpy(path, found.c_str(), found.size() + 1);
    return S_OK;
}

HRESULT WINAPI SHGetFolderPathW(HWND, int folder, HANDLE, DWORD flags, LPWSTR path) {
    if (!path) return E_INVALIDARG;
    std::string found;
    const HRESULT hr = folder_path(folder, flags, &found);
    if (FAILED(hr)) return hr;
    const std::u16string wide = QString::fromUtf8(found.data(), static_cast<qsizetype>(found.size())).toStdU16String();
    if (wide.size() >= MAX_PATH) return E_FAIL;
    std::memcpy(path, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    return S_OK;
}

DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer) {
    const std::string path = temp_folder();
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    if (!buffer || size < path.size() + 1) return static_cast<DWORD>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

BOOL WINAPI CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
    if (!path || ::mkdir(path, 0777) != 0) {
        SetLastError(!path ? ERROR_INVALID_PARAMETER
                     : errno == EEXIST ? ERROR_ALREADY_EXISTS
                     : errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                       : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR path) {
    struct stat st {};
    if (!path || ::lstat(path, &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (S_ISDIR(st.st_mode) || ::unlink(path) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR path) {
    struct stat st {};
    if (!path || ::stat(path, &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

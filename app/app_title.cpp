// The title of every top-level window: the product name and the build's version.
#include <string>

#include "app/startup.h"

namespace {
constexpr const char* kProductName = "Caldrix";
constexpr const char* kBuildText = "v2_7_1 Aug  9 2023";
} // namespace

// Built on first use, so the descriptor tables' static initialisers can already call it.
const char* app_title() {
    static const std::string title = [] {
        const std::string build = kBuildText;
        return std::string(kProductName) + " " + build.substr(0, build.find(' '));
    }();
    return title.c_str();
}

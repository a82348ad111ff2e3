// Level templates in Interharmonics.ini, read and written by key name.
#include "immunity/ih_templates.h"

#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "app/settings.h"
#include "app/ui_text.h"
#include "immunity/ih_settings.h"
#include "platform/winapi.h"

namespace {

constexpr int kFirstKeyText = 2420;

// The record's field for each key, in key order.
template <typename Settings, typename Visit>
void each_field(Settings& s, Visit visit) {
    visit(s.combination.enabled);
    visit(s.HarmCombTLevel);
    visit(s.HarmCombH3OverSwing);
    visit(s.HarmCombH5OverSwing);
    visit(s.sweep.enabled);
    for (auto& level : s.sweep_levels) visit(level);
    visit(s.individual.enabled);
    for (auto& level : s.individual_levels) visit(level);
    visit(s.IndividualH12to40Level);
    for (auto& level : s.interharmonic_levels) visit(level);
    visit(s.meister.enabled);
    for (auto& level : s.meister_levels) visit(level);
}

const char* key_name(int position) { return g_ui_text[static_cast<std::size_t>(kFirstKeyText + position)]; }

}  // namespace

std::string ih_templates_path() { return std::string(g_app_data_dir) + "/Interharmonics.ini"; }

std::vector<std::string> ih_template_names() { return ini_section_names(ih_templates_path()); }

IhTemplateRead ih_template_load(const std::string& name, ImmunitySettings& s) {
    const std::string path = ih_templates_path();
    std::vector<std::string> values;
    int found = 0;
    for (int position = 0; position < IH_TEMPLATE_KEY_COUNT; ++position) {
        char value[256] = {};
        GetPrivateProfileStringA(name.c_str(), key_name(position), "", value, sizeof value, path.c_str());
        if (value[0] != '\0') ++found;
        values.emplace_back(value);
    }
    if (found == 0) return IhTemplateRead::missing;
    if (found < IH_TEMPLATE_KEY_COUNT) return IhTemplateRead::incomplete;
    int position = 0;
    each_field(s, [&](auto& field) {
        const std::string& value = values[static_cast<std::size_t>(position++)];
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(field)>, std::uint8_t>)
            field = std::atoi(value.c_str()) != 0 ? 1 : 0;
        else
            field = std::strtod(value.c_str(), nullptr);
    });
    return IhTemplateRead::loaded;
}

void ih_template_write(const std::string& name, const ImmunitySettings& s) {
    const std::string path = ih_templates_path();
    int position = 0;
    each_field(s, [&](const auto& field) {
        char value[64];
        if constexpr (std::is_same_v<std::remove_cv_t<std::remove_reference_t<decltype(field)>>, std::uint8_t>)
            std::snprintf(value, sizeof value, "%d", static_cast<int>(field));
        else
            std::snprintf(value, sizeof value, "%0.2f", field);
        WritePrivateProfileStringA(name.c_str(), key_name(position++), value, path.c_str());
    });
}

bool ih_template_name_taken(const std::string& name) {
    return name == IH_TEMPLATE_NEW || ini_section_exists(ih_templates_path(), name);
}

bool ih_template_name_usable(const std::string& name) {
    return ini_name_check(name, kIhTemplateNameMax) == IniNameCheck::ok && !ih_template_name_taken(name);
}

bool ih_template_delete_named(const std::string& name) {
    if (name == IH_TEMPLATE_NEW) return false;
    return ini_delete_section(ih_templates_path(), std::string(g_app_data_dir) + "/~Interharmonics.ini", name);
}

// Interharmonics.ini: the harmonics and interharmonics immunity test's level templates, one
// section per template with the four stage switches and the 41 levels.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "immunity/immunity_records.h"
#include "immunity/ini_sections.h"

inline constexpr std::size_t kIhTemplateNameMax = 126;
inline constexpr int IH_TEMPLATE_KEY_COUNT = 46;
// The first entry of the template box: no template.
inline constexpr const char* IH_TEMPLATE_NEW = "New...";

std::string ih_templates_path();
// The templates in file order.
std::vector<std::string> ih_template_names();

enum class IhTemplateRead { loaded, missing, incomplete, refused };
// Loads the named template's switches and levels, key by key. A missing section, one that lacks
// any of the 46 keys, or one holding a value the level pages would refuse leaves the record as
// it was, with a message naming the template (and the key at fault) in refusal.
IhTemplateRead ih_template_load(const std::string& name, ImmunitySettings& s, std::string& refusal);
void ih_template_write(const std::string& name, const ImmunitySettings& s);
// "New..." itself, or an existing template's name in any letter case.
bool ih_template_name_taken(const std::string& name);
// A name that may become a template: fits, breaks no file and is not taken.
bool ih_template_name_usable(const std::string& name);
// Drops the named template only; "New..." and unknown names leave the file untouched.
bool ih_template_delete_named(const std::string& name);

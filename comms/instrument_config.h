// The program's copy of the analyser configuration, and moving it to and from the analyser.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/winapi.h"

// 1920 bytes: list rows hold the 0-based entry as a 32-bit integer (-1 for an empty list),
// text rows up to 11 characters in 12 bytes.
inline constexpr std::size_t kConfigBlockSize = 1920;
inline constexpr std::size_t kConfigTextSize = 12;
using ConfigBlock = std::array<std::uint8_t, kConfigBlockSize>;

enum class ConfigFieldKind { integer, text };

struct ConfigField {
    const char* name;
    std::size_t offset;
    ConfigFieldKind kind;
};

// Every named field of the block in layout order (range record fields of sub-page 0; the
// others follow at kRangeRecordSize steps).
const ConfigField* config_block_fields(std::size_t* count);
const ConfigField* config_block_field(const std::string& name);
inline constexpr std::size_t kRangeRecordOffset = 196;
inline constexpr std::size_t kRangeRecordSize = 124;

std::int32_t config_block_int(const ConfigBlock& block, std::size_t offset);
void config_block_set_int(ConfigBlock& block, std::size_t offset, std::int32_t value);
std::string config_block_text(const ConfigBlock& block, std::size_t offset);
void config_block_set_text(ConfigBlock& block, std::size_t offset, const std::string& text);

// Whole-block copies in and out of the program's block.
void config_block_store(const ConfigBlock& source);
void config_block_fetch(ConfigBlock& destination);

// Page shown by the configuration window and its ranging sub-page.
extern int config_page;
extern int config_range_subpage;

// 0 on success, -1 on failure; each frames its exchange with the analyser's suspend.
int instrument_read_config(HWND owner, bool link_open);
int instrument_write_config(HWND owner);

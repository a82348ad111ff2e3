// How the layer opens a link or document with the desktop's handler.
#pragma once

#include <string>
#include <vector>

namespace platform::detail {

// The program and arguments that open file for operation ("open" or null): xdg-open with the
// file as its one argument. Empty when the operation is not supported or the file could be
// taken for an option.
std::vector<std::string> open_command(const char* operation, const char* file);

} // namespace platform::detail

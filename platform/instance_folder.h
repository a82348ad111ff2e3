// The temporary folder of this running instance, inside the user's private temporary folder.
#pragma once

#include <string>

namespace platform::detail {

// "<root>/run-<pid>-<tag>/", created on first use and locked for as long as the process lives;
// empty when it cannot be made. Making it removes the folders of instances that have ended.
std::string instance_folder(const std::string& root);

}  // namespace platform::detail

// The temporary folder of this running instance, inside the user's private temporary folder.
#pragma once

#include <string>

namespace platform::detail {

// "<root>/run-<pid>-<tag>/", created on first use and locked for as long as the process lives;
// empty when it cannot be made.
std::string instance_folder(const std::string& root);

// Removes the folders of instances that have ended from the root of this instance's folder; run
// at exit once a folder was made.
void remove_ended_instance_folders();

}  // namespace platform::detail

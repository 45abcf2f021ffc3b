// What the environment says: its variables, and the home folder where it says none.
#pragma once

#include <string>

namespace pindle::data {

// The value of the environment variable, or "" when it is unset.
std::string environment(const char* name);

// $HOME, or the user database's home folder when HOME is unset, empty or relative; throws when
// neither gives a full path.
std::string homeFolder();

}  // namespace pindle::data

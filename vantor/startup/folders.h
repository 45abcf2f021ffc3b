// The resource folder: where every scratch file of the program goes.
#pragma once

#include <string>

#include "data/layout.h"

namespace vantor {

using layout::resourceFolder;

// Creates the resource folder (and missing parents) with mode 0700. An existing one must be a
// folder of the user's that nobody else may write to, as OpenSSH asks of ~/.ssh: other users
// could otherwise put links there that the program would write through. Throws naming the folder
// and the fix.
void makeResourceFolder();

}  // namespace vantor

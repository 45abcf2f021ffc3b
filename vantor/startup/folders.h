// The resource folder: where every scratch file of the program goes.
#pragma once

#include <string>

#include "data/layout.h"

namespace vantor {

using pindle::data::layout::resourceFolder;

// Creates the resource folder (and missing parents) with mode 0700. An existing one must be a
// folder of the user's that nobody else may write to, as OpenSSH asks of ~/.ssh: other users
// could otherwise put links there that the program would write through. Throws naming the folder
// and the fix. The folder it checked stays open from then on (until the next call), and every
// scratch file is written relative to it: a link put in its place later is never written through.
void makeResourceFolder();

// The resource folder makeResourceFolder checked, held open: its descriptor, and its path for
// messages. Throws when it was never made.
struct HeldFolder {
    int fd;
    std::string path;
};
HeldFolder heldResourceFolder();

// Writes `bytes` as the scratch file `name` of the held resource folder, through a new temporary
// file renamed over it (replaceFileAt).
void writeScratchFile(const std::string& name, const std::string& bytes);

}  // namespace vantor

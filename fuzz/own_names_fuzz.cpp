// Any bytes as the name of a parent's own file, in each kind's folder: what it answers or why it
// is ignored, never a crash; and the same names as the entries of a folder the build reads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pack/own_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    using pindle::pack::OwnKind;
    for (const OwnKind kind : {OwnKind::Sound, OwnKind::Picture}) {
        const pindle::pack::Naming n = pindle::pack::nameOwnFile(name, kind);
        if (n.name) pindle::pack::ownUse(*n.name, kind);
    }
    pindle::pack::isConvertedName(name);
    return 0;
}

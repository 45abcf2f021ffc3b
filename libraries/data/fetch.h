// The two layers of the sound archive: sounds.dat holds an encrypted entry NAME.dat per sound, and
// each of those is an encrypted ZIP archive holding NAME.ogg. The program, pindle-pack and its
// check all read sounds through here.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/zip.h"

namespace pindle::data {

// The sound path the key handler asks for: "apple" -> "sounds/apple.ogg".
std::string soundPath(const std::string& name);
// The archive entry a sound path names: "sounds/apple.ogg" -> "apple.dat".
std::string entryName(const std::string& x);
// The sound file an entry extracts to: "apple.dat" -> "apple.ogg".
std::string soundFileName(const std::string& entry);

// Entry `entry` of the sound archive, decrypted: the inner archive's bytes.
std::string readInnerArchive(const ZipArchive& sounds, const std::string& entry);

// Calls `take` with every file of the inner archive `inner` (its bytes; `label` names it in
// errors), under the name it is extracted as, in the archive's order. Entries with no safe name
// are skipped; more than limits::innerFiles files, or more than limits::entryBytes in all, is an
// error before the file that crosses the line is taken.
void forEachInnerFile(const std::string& inner, const std::string& label,
                      const std::function<void(const std::string& name, std::string bytes)>& take);

// A sound's entry taken through both layers, still in memory: the inner archive and every file
// in it under the name it is extracted as, in the archive's order.
struct TakenSound {
    std::string inner;
    std::vector<std::pair<std::string, std::string>> files;

    // The bytes extraction leaves under `name` (the last file of that name), or nullptr.
    const std::string* file(const std::string& name) const;
    // Writes the inner archive as the scratch archive zz10.ogg into the open folder `folder`
    // (`shown` names it in messages), then every file.
    void keep(int folder, const std::string& shown) const;
};

// Takes entry `entry` ("apple.dat") through both layers into memory. When that fails, the scratch
// archive in the open folder `folder` (`shown` in messages) is what the work reached: empty when
// the entry cannot be read, the inner archive when one of its files cannot.
TakenSound takeSound(const ZipArchive& archive, const std::string& entry, int folder,
                     const std::string& shown);

// takeSound, then keep: the scratch archive and every file of it in `folder`.
void fetchSound(const ZipArchive& archive, const std::string& entry, const std::string& folder);

}  // namespace pindle::data

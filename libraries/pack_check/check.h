// Checks a pair of data files the way Pindle reads them.
#pragma once

#include <string>
#include <vector>

namespace pindle::pack_check {

struct Problem {
    enum Kind { Archive, Sound, Picture };
    Kind kind;
    std::string name;    // the sound name or picture word; the file name for Archive
    std::string reason;  // names the file, entry and reason
};

struct Report {
    std::vector<Problem> problems;
    // Lines about what Pindle shows all the same but slowly (a picture far larger than shown).
    std::vector<std::string> warnings;
    size_t soundsChecked = 0;
    size_t picturesChecked = 0;
    bool ok() const { return problems.empty(); }
};

// Opens dir's sounds.dat and imgs.dat and tries every sound and picture Pindle asks for: present,
// decrypted, and decoded (Vorbis through libvorbisfile, pictures through wxImage, no display
// needed). A data file that cannot be opened at all is one Archive problem, not one per name.
Report check(const std::string& dir);

// One line per problem, then a summary line.
std::string formatReport(const Report& report);

// What `pindle-pack check DIR` says of DIR: for a data folder (sounds.dat, imgs.dat, maybe own/)
// the check above and what its own/ gives; for an own folder (sounds/, pictures/) or a folder of
// recordings and pictures, what each file would give in the build command's words. A folder that
// is not there is a data folder whose two files are missing. Nothing is kept.
struct FolderCheck {
    std::string text;
    bool ok = true;
};
FolderCheck checkFolder(const std::string& dir);

}  // namespace pindle::pack_check

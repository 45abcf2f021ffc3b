// Which file of an own folder answers each name, and why each other one is left out.
#include <sys/stat.h>

#include <map>
#include <optional>

#include "convert/formats.h"
#include "data/files.h"
#include "data/text.h"
#include "pack/own_files.h"
#include "pack/own_names.h"
#include "pack/source_folder.h"

namespace pindle::pack {

namespace {

using convert::FileKind;

struct Listed {
    std::string fileName;
    std::string path;
    bool folder = false;
};

// Every entry of `folder` but the hidden ones and editors' backups, sorted; nothing when the
// folder does not exist.
std::vector<Listed> list(const std::string& folder) {
    std::vector<Listed> entries;
    for (const std::string& name : folderEntries(folder).value_or(std::vector<std::string>{})) {
        if (name[0] == '.' || name.back() == '~') continue;
        Listed e{name, data::inFolder(folder, name)};
        struct stat st;
        e.folder = ::stat(e.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        entries.push_back(std::move(e));
    }
    return entries;
}

// What the entry is, by its place and extension, and the name it would answer.
OwnEntry entryOf(Listed& e, const std::string& folder, std::optional<OwnKind> only,
                 const data::Language* language, std::optional<OwnNames>& soundNames,
                 std::optional<OwnNames>& pictureWords) {
    using data::fill, data::tr;
    OwnEntry o;
    o.fileName = std::move(e.fileName);
    o.path = std::move(e.path);
    if (convert::accepts(FileKind::Sound, o.fileName)) o.kind = OwnKind::Sound;
    if (convert::accepts(FileKind::Picture, o.fileName)) o.kind = OwnKind::Picture;
    if (e.folder) {
        o.kind.reset();
        o.note = fill(tr("{0}: a folder; Pindle reads only the files right in {1}"),
                      {o.fileName, only ? ownPath(*only) : folder});
    } else if (!o.kind) {
        o.note = o.fileName + ": " +
                 convert::notRead(only == OwnKind::Picture ? FileKind::Picture : FileKind::Sound,
                                  o.fileName);
    } else if (only && *o.kind != *only) {
        // "a sound among the pictures; move it to own/sounds"
        o.note =
            fill(*o.kind == OwnKind::Sound ? tr("{0}: a sound among the pictures; move it to {1}")
                                           : tr("{0}: a picture among the sounds; move it to {1}"),
                 {o.fileName, ownPath(*o.kind)});
    } else {
        std::optional<OwnNames>& names = *o.kind == OwnKind::Sound ? soundNames : pictureWords;
        if (!names) names.emplace(*o.kind, language);
        Naming naming = names->name(o.fileName);
        o.name = std::move(naming.name);
        o.meant = std::move(naming.meant);
        o.note = std::move(naming.note);
    }
    return o;
}

}  // namespace

std::vector<OwnEntry> readOwnFolder(const std::string& folder, std::optional<OwnKind> only,
                                    const OwnRefusal& refusal, const data::Language* language) {
    std::optional<OwnNames> soundNames, pictureWords;  // made when a file of the kind comes
    // name -> the file that answers it, per kind
    std::map<std::string, std::string> takenSounds, takenPictures;
    std::vector<OwnEntry> entries;
    for (Listed& e : list(folder)) {
        OwnEntry o = entryOf(e, folder, only, language, soundNames, pictureWords);
        if (o.name) {
            auto& taken = *o.kind == OwnKind::Sound ? takenSounds : takenPictures;
            if (auto it = taken.find(*o.name); it != taken.end()) {
                o.second = true;
                o.note = data::fill(data::tr("{0}: {1} is already {2}; remove one of the two"),
                                    {o.fileName, it->second, ownUse(*o.name, *o.kind)});
            } else if (std::optional<std::string> why = refusal ? refusal(o) : std::nullopt) {
                o.refused = true;
                o.note = std::move(*why);
            } else {
                taken.emplace(*o.name, o.fileName);
            }
        }
        entries.push_back(std::move(o));
    }
    return entries;
}

}  // namespace pindle::pack

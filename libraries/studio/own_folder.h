// The parent's own folder (DATA/own): which own file answers a name, keeping a new take or picture
// there, and going back to the default. Whatever a new file replaces is moved to own/.removed/,
// never deleted or overwritten.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/files.h"
#include "data/language.h"
#include "data/layout.h"
#include "pack/own_files.h"
#include "pack/report.h"

namespace pindle::studio {

// Read by the build's own rule (pack::readOwnFolder), each folder once, and indexed by name:
// what Studio shows, plays and moves aside is what Pindle will use. A file the last build refused
// leaves its name to the next file, as it does in the build.
class OwnFolder {
  public:
    explicit OwnFolder(const std::string& dataFolder);

    // Reads own/sounds and own/pictures again (done after each change Studio makes).
    void read();
    // Files named by `language`'s words answer too, as the build reads them in it (none: the
    // English names only); read again.
    void useLanguage(const data::Language* language);
    // Reads them again, judged by what `report` (the last build's) refused.
    void judge(pack::BuildReport report);

    std::string removedFolder() const { return data::inFolder(own_, data::layout::removedFolder); }

    // The file in own/sounds (own/pictures) that the build command uses for `name`, if any.
    std::optional<std::string> soundFile(const std::string& name) const;
    std::optional<std::string> pictureFile(const std::string& word) const;

    // Every file of `kind`'s folder the build ignores by its name, kind or place, with the reason
    // and the fix (not yet escaped), and those it refused (`refused`, the report's line).
    const std::vector<pack::OwnEntry>& ignored(pack::OwnKind kind) const {
        return kind == pack::OwnKind::Sound ? ignoredSounds_ : ignoredPictures_;
    }

    // Stores NAME.ogg (WORD.jpg) after moving aside every own file that answered the name.
    // Returns the path written.
    std::string keepSound(const std::string& name, const std::string& ogg);
    std::string keepPicture(const std::string& word, const std::string& jpeg);

    // Moves aside every own file that answers the name; false when there was none.
    bool removeSound(const std::string& name);
    bool removePicture(const std::string& word);

  private:
    std::string own_;
    const data::Language* language_ = nullptr;
    pack::BuildReport report_;
    std::set<std::string> keptSince_;  // the files Studio wrote since the report
    std::map<std::string, pack::OwnEntry> sounds_, pictures_;  // name -> what answers it
    std::vector<pack::OwnEntry> ignoredSounds_, ignoredPictures_;
};

}  // namespace pindle::studio

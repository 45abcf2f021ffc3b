// The parent's own folder (DATA/own): which own file answers a name, keeping a new take or picture
// there, and going back to the default. Whatever a new file replaces is moved to own/.removed/,
// never deleted or overwritten.
#pragma once

#include <optional>
#include <string>

#include "data/files.h"
#include "data/layout.h"

namespace studio {

class OwnFolder {
  public:
    explicit OwnFolder(const std::string& dataFolder);

    std::string removedFolder() const {
        return vantor::inFolder(own_, vantor::layout::removedFolder);
    }

    // The file in own/sounds (own/pictures) that the build command uses for `name`, if any.
    std::optional<std::string> soundFile(const std::string& name) const;
    std::optional<std::string> pictureFile(const std::string& word) const;

    // Stores NAME.ogg (WORD.jpg) after moving aside every own file that answered the name.
    // Returns the path written.
    std::string keepSound(const std::string& name, const std::string& ogg);
    std::string keepPicture(const std::string& word, const std::string& jpeg);

    // Moves aside every own file that answers the name; false when there was none.
    bool removeSound(const std::string& name);
    bool removePicture(const std::string& word);

  private:
    std::string own_;
};

}  // namespace studio

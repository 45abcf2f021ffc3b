#include "studio/pictures.h"

#include "convert/formats.h"
#include "data/escape.h"
#include "data/files.h"

namespace pindle::studio {

Pixels Pictures::read(const std::string& path, int side) {
    if (!data::exists(path)) return {};
    try {
        return convert::picturePixels(convert::readInput(path, convert::maxPictureBytes), side,
                                      &decoder_);
    } catch (const std::exception& e) {
        // Once per file: the thumbnail and each preview of the row would say it again.
        if (errors_ && unreadable_.insert(path).second)
            *errors_ << "pindle-studio: " << data::escaped(path) << ": " << data::escaped(e.what())
                     << std::endl;
        return {};
    }
}

Pixels Pictures::decode(const std::string& jpeg, int side) {
    return convert::picturePixels(jpeg, side, &decoder_);
}

convert::Picture Pictures::convert(const std::string& path) {
    return convert::convertPicture(convert::readInput(path, convert::maxPictureBytes), &decoder_);
}

std::string pictureWildcard() { return convert::wildcard(convert::FileKind::Picture); }

}  // namespace pindle::studio

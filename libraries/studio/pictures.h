// The pictures Studio's window shows (thumbnails, the preview, a picture offered for a row), and
// the conversion of a file the parent offers, all through the converter's helper: a parent's file
// is never decoded in Studio's own process, where a picture bomb would take the window with it.
#pragma once

#include <ostream>
#include <set>
#include <string>

#include "convert/convert.h"
#include "convert/decoder_process.h"

namespace pindle::studio {

using Pixels = convert::Pixels;

class Pictures {
  public:
    // `errors`: where a picture that cannot be shown is said, once per file; none for silence.
    explicit Pictures(std::ostream* errors = nullptr) : errors_(errors) {}

    // The picture in the file at `path` fitting a square of `side`; empty when there is no such
    // file (a default set that is not there was said once, at the start) or it cannot be read.
    Pixels read(const std::string& path, int side);
    // A JPEG Studio made itself (a converted offer), fitting a square of `side`.
    Pixels decode(const std::string& jpeg, int side);
    // A parent's file turned into what Pindle shows. Throws with the reason alone (the caller
    // names the file).
    convert::Picture convert(const std::string& path);

  private:
    convert::Decoder decoder_;
    std::ostream* errors_;
    std::set<std::string> unreadable_;  // already said
};

// The file chooser's pattern for the pictures the build takes: "*.jpg;*.JPG;…".
std::string pictureWildcard();

}  // namespace pindle::studio

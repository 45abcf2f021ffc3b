// JPEG pictures decoded straight to a fraction of their size (libjpeg's scaled decoding): a
// camera's 12-megapixel photo shown at 960 pixels is decoded at 1000x750, in a tenth of the time
// and memory of the whole.
#pragma once

#include <wx/image.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace pindle::images {

// The size a W x H picture is shown at.
using ShownSizeRule = std::function<std::pair<int, int>(int W, int H)>;

// `bytes` decoded at the smallest of 1/1, 1/2, 1/4 and 1/8 that still covers the size `shown`
// gives for the picture, so that it is only ever shrunk from there. nullopt when `bytes` is not a
// JPEG this decodes (a CMYK one, say): the caller decodes it whole instead. A damaged JPEG gives
// an image that is not IsOk(), as wxImage's own loader does.
std::optional<wxImage> decodeShrunkJpeg(const std::string& bytes, const ShownSizeRule& shown);

}  // namespace pindle::images

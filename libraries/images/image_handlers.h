// The picture formats a picture store may hold, for wxImage. Pindle and pindle-pack both use it;
// it needs wx's core library, not a display.
#pragma once

namespace pindle::images {

// Registers wxImage's PNG, JPEG, GIF and BMP handlers; a handler already there stays.
void addImageHandlers();

}  // namespace pindle::images

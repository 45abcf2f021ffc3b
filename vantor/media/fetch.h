#pragma once

#include <string>

#include "media/zip.h"

namespace vantor {

// Takes entry `osound` ("apple.dat") of the sound archive through both layers: the inner archive
// goes to the scratch archive zz10.ogg in `folder`, and every file in it is extracted into
// `folder`. The scratch archive is emptied first, so an entry that cannot be read leaves it empty.
void fetchSound(const ZipArchive& archive, const std::string& osound, const std::string& folder);

}  // namespace vantor

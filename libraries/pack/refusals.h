// Files refused for what they are (unreadable, silent, too long, too much for the decoder's
// limits), remembered by their content beside the converted files in the conversion cache: one file
// is decoded once whatever it is named, and not again by the next build. A refusal that is not the
// file's fault (Rejected::tryAgain) is never remembered.
#pragma once

#include <optional>
#include <string>

#include "convert/convert.h"
#include "pack/own_files.h"

namespace pindle::pack {

// The record's name for a converted file's name: "<sha256>-v2.jpg" -> "<sha256>-v2.jpg.refused".
std::string refusalName(const std::string& converted);
inline constexpr const char* refusalSuffix = ".refused";

// The refusal kept under `name`; nullopt when there is none or it cannot be read (the file is
// then decoded again).
std::optional<convert::Rejected> recalledRefusal(const ConvertCache& cache,
                                                 const std::string& name);
void rememberRefusal(const ConvertCache& cache, const std::string& name,
                     const convert::Rejected& refusal);

}  // namespace pindle::pack

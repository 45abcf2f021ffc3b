#pragma once

#include <map>
#include <string>

namespace pindle::data {

// Decodes the picture store: a ZIP archive whose entry names are picture words and whose data are
// image files. `name` labels errors. Throws on a damaged archive.
std::map<std::string, std::string> decodePictureStore(std::string bytes, const std::string& name);

}  // namespace pindle::data

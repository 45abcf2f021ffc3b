#pragma once

#include <map>
#include <string>

namespace pindle::data {

std::map<std::string, std::string> makeWords();  // the 26 picture words
std::map<int, std::string> makeOther();          // the 41 named keys

}  // namespace pindle::data

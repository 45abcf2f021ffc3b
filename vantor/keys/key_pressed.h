#pragma once

#include <string>

namespace vantor {

// Whether `code`, a key-down key code, belongs to the key named `key` ("a".."z", "0".."9",
// "home", "space", ...). An unknown name answers false for every code.
bool key_pressed(const std::string& key, int code);

}  // namespace vantor

#pragma once

#include <string>

namespace vantor {

// Whether `code`, a key-down key code, belongs to the letter or digit `key` ("a".."z", "0".."9").
// Any other name answers false for every code: the named keys are the named-key table's.
bool key_pressed(const std::string& key, int code);

}  // namespace vantor

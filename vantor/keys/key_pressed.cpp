#include "keys/key_pressed.h"

namespace vantor {

// A letter is the code of its capital, a digit its character's: what wxWidgets reports on
// key-down (the named keys are data::makeOther's, asked before this).
bool key_pressed(const std::string& key, int code) {
    if (key.size() != 1) return false;
    const char k = key[0];
    if (k >= 'a' && k <= 'z') return code == k - 'a' + 'A';
    if (k >= '0' && k <= '9') return code == k;
    return false;
}

}  // namespace vantor

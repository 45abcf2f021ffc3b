/*
 * Runs init, then main; a std::exception from either is reported and exits 1.
 */
#include <exception>

#include "startup/startup.h"

int main() {
    try {
        vantor::init();
        vantor::main();
    } catch (const std::exception& e) {
        vantor::reportFailure(e);
        return 1;
    }
    return 0;
}

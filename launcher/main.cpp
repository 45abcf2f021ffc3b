#include <exception>
#include <iostream>

#include "startup/startup.h"

int main() {
    try {
        vantor::init();
        vantor::main();
    } catch (const std::exception& e) {
        std::cerr << "Pindle: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

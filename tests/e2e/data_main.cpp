// pindle_e2e_data FOLDER: makes the shared fixture data once for a whole CTest run.
#include <exception>
#include <iostream>

#include "e2e/data.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: pindle_e2e_data FOLDER\n";
        return 2;
    }
    try {
        pindle_test::fs::path dir = argv[1];
        pindle_test::fs::remove_all(dir);
        pindle_test::fs::create_directories(dir);
        pindle_test::makeSharedData(dir);
    } catch (const std::exception& e) {
        std::cerr << "pindle_e2e_data: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

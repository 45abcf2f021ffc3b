#include "inproc/session.h"

int main(int argc, char** argv) { return inproc::runTests(argc, argv, true); }

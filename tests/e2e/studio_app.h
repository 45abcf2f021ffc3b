// Pindle Studio driven from outside, as its end-to-end tests share it: a default set to start it
// on, its start with a file as the microphone, a row picked with the mouse and the keys.
#pragma once

#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/x11.h"

namespace pindle_test {

// The shared fixture's tones, and a green square for every word.
void makeStudioDefaults(const std::filesystem::path& defaults);

// Studio (`binary`) on the data folder `data`, with `microphone` as what the microphone hears
// (SDL's disk driver: raw S16 mono at 44.1 kHz) and what it plays written to `played`.
ProcessOptions studioOptions(const std::string& binary, const std::filesystem::path& work,
                             const std::filesystem::path& defaults,
                             const std::filesystem::path& data,
                             const std::filesystem::path& microphone,
                             const std::filesystem::path& played);

// A real click into the list, then the keys to the row: Home is the letter A.
void selectStudioRow(XConnection& x, Window window, int downs);

}  // namespace pindle_test

// Writes ZIP archives with libzip for fixtures: sounds.dat with its two encrypted layers, picture
// stores, and archives a writer would refuse to produce (entries named "../x" or "/etc/x").
#pragma once

#include <string>
#include <vector>

// The end-to-end tests' fixtures; this folder has a fixtures.h of its own.
#include "../support/fixtures.h"

namespace inproc {

// Stored exactly as named; a name ending in "/" is a folder entry.
using ZipEntry = pindle_test::ZipEntry;

// The bytes of an archive holding `entries` in order, each encrypted with `password` (the
// traditional PKWARE scheme) when it is not null.
std::string zipBytes(const std::vector<ZipEntry>& entries, const char* password = nullptr);

// The inner archive of one sound: NAME.ogg holding `ogg`, under the inner password.
std::string innerArchive(const std::string& name, const std::string& ogg);

// sounds.dat: NAME.dat for every name, each holding innerArchive(NAME, ogg), under the archive
// password.
std::string soundsArchive(const std::vector<std::string>& names, const std::string& ogg);

// A tone of `seconds` as Ogg Vorbis, made once per process by sox. Long enough by default that
// it still plays while a test looks at it.
const std::string& toneOgg(double seconds = 10.0);

}  // namespace inproc

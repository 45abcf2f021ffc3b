// The build's report (cache/report), its lines about own files written and read back in one
// place: the build writes them, Pindle Studio reads which files the build refused.
#pragma once

#include <time.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pack/own_files.h"

namespace pindle::pack {

// The heading of a folder's lines in the report: "own/sounds:".
std::string reportHeading(OwnKind kind);

// The line for a file that could not be converted: "b.ogg: ignored, it is silent; record it
// again", not yet escaped.
std::string refusalLine(const std::string& fileName, const std::string& why);

// What a report says of the files it refused. The report is read in the language it was written
// in: one written in another says nothing here until the next build.
class BuildReport {
  public:
    // `madeAt`: when the report was written; a file changed since is not judged by it.
    explicit BuildReport(const std::string& report = "",
                         std::optional<timespec> madeAt = std::nullopt);
    // The report's line (escaped, as it stands there) for the file of `entry`'s folder that the
    // build refused; nullopt when it did not, or the file changed since.
    std::optional<std::string> refusal(const OwnEntry& entry) const;

  private:
    std::map<OwnKind, std::vector<std::string>> lines_;  // the refusals under each heading
    std::string refused_;  // ": ignored, ", what follows a refused file's name
    std::optional<timespec> madeAt_;
};

}  // namespace pindle::pack

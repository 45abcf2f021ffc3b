#include "pack/report.h"

#include <sys/stat.h>

#include <sstream>
#include <tuple>

#include "data/escape.h"
#include "data/text.h"

namespace pindle::pack {

namespace {

// What follows a refused file's name and ": ".
const char* refusedPattern() { return data::tr("ignored, {0}"); }

}  // namespace

std::string reportHeading(OwnKind kind) { return ownPath(kind) + ":"; }

std::string refusalLine(const std::string& fileName, const std::string& why) {
    return fileName + ": " + data::fill(refusedPattern(), {why});
}

BuildReport::BuildReport(const std::string& report, std::optional<timespec> madeAt)
    : madeAt_(madeAt) {
    const std::string pattern = refusedPattern();
    refused_ = ": " + pattern.substr(0, pattern.find("{0}"));
    std::vector<std::string>* under = nullptr;  // the heading's lines
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("  ")) {
            under = nullptr;
            for (OwnKind kind : {OwnKind::Sound, OwnKind::Picture})
                if (line == data::escaped(reportHeading(kind))) under = &lines_[kind];
            continue;
        }
        if (under && line.find(refused_) != std::string::npos) under->push_back(line.substr(2));
    }
}

std::optional<std::string> BuildReport::refusal(const OwnEntry& entry) const {
    if (!entry.kind) return std::nullopt;
    const auto lines = lines_.find(*entry.kind);
    if (lines == lines_.end()) return std::nullopt;
    // The file's name as the report escaped it, then the words that follow a refused one.
    const std::string said = data::escaped(entry.fileName) + refused_;
    for (const std::string& line : lines->second) {
        if (!line.starts_with(said)) continue;
        struct stat st;
        // A report from before the file was changed says nothing of it.
        if (madeAt_ && ::stat(entry.path.c_str(), &st) == 0 &&
            std::tie(st.st_mtim.tv_sec, st.st_mtim.tv_nsec) >
                std::tie(madeAt_->tv_sec, madeAt_->tv_nsec))
            return std::nullopt;
        return line;
    }
    return std::nullopt;
}

}  // namespace pindle::pack

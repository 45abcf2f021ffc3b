#include "pack/report.h"

#include <sys/stat.h>

#include <sstream>
#include <tuple>

#include "data/escape.h"
#include "data/text.h"
#include "pack/report_text.h"

namespace pindle::pack {

std::string reportHeading(OwnKind kind) { return ownPath(kind) + ":"; }

std::string refusalLine(const std::string& fileName, const std::string& reason,
                        const std::string& fix) {
    return aboutFile(fileName, data::fill(report::ignored.one, {reason, fix}));
}

std::string aboutFile(const std::string& fileName, const std::string& what) {
    return data::fill(report::fileLine.one, {fileName, what});
}

std::string counted(const data::Sentence& s, size_t n) {
    return data::fill(n == 1 || !s.many ? s.one : s.many, {std::to_string(n)});
}

BuildReport::BuildReport(const std::string& report, std::optional<timespec> madeAt)
    : madeAt_(madeAt) {
    const std::string_view pattern = report::ignored.one;
    refused_ = ": " + std::string(pattern.substr(0, pattern.find("{0}")));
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

// Any bytes as the build's own records in cache/ (the state, the report, the record of what it
// made, the default voices' level, a refusal kept by content), split at NUL bytes: the build's
// first steps read them, decide whether anything changed and which files are its own, or throw,
// never crash; and the report's refusals are found in any report.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "data/files.h"
#include "data/layout.h"
#include "pack/build_steps.h"
#include "pack/own_files.h"
#include "pack/refusals.h"
#include "pack/report.h"

namespace {

struct Folders {
    std::string defaults, data, cache;
};

const Folders& folders() {
    static const Folders f = [] {
        // In fuzz/run's own folder, which goes when the run ends.
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/pindle-fuzz-XXXXXX";
        if (!::mkdtemp(name.data())) std::abort();
        Folders f{std::string(name) + "/defaults", std::string(name) + "/data", ""};
        f.cache = f.data + "/" + pindle::data::layout::cacheFolder;
        for (const std::string& d : {f.defaults, f.defaults + "/sounds", f.defaults + "/pictures",
                                     f.data, f.cache, f.data + "/own"})
            if (::mkdir(d.c_str(), 0700) != 0) std::abort();
        // A data file there, which the records must name for the build to call it its own.
        pindle::data::replaceFile(f.data + "/" + pindle::data::layout::soundsFile, "sounds");
        return f;
    }();
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Folders& f = folders();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const char* records[] = {pindle::data::layout::buildStateFile,
                             pindle::data::layout::buildReportFile,
                             pindle::data::layout::madeRecordFile,
                             pindle::data::layout::defaultLevelFile, "x.jpg.refused"};
    size_t from = 0;
    for (const char* record : records) {
        const size_t nul = std::min(bytes.find('\0', from), bytes.size());
        pindle::data::replaceFile(f.cache + "/" + record, bytes.substr(from, nul - from));
        from = std::min(nul + 1, bytes.size());
    }
    try {
        const pindle::pack::Scan s = pindle::pack::scan(f.defaults, f.data);
        pindle::pack::unchanged(s);
    } catch (const std::exception&) {
    }
    pindle::pack::OwnEntry entry;
    entry.fileName = "a.ogg";
    entry.kind = pindle::pack::OwnKind::Sound;
    pindle::pack::BuildReport(bytes).refusal(entry);
    const int cache = ::open(f.cache.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (cache < 0) std::abort();
    const pindle::pack::ConvertCache c{cache, f.cache};
    pindle::pack::recalledRefusal(c, "x.jpg.refused");
    ::close(cache);
    return 0;
}

/*
 * Unpacks one sound in two steps: the outer entry is decrypted to a scratch file, which is then
 * reopened as an archive and extracted beside itself.
 */
#include "media/fetch.h"

#include <stdexcept>

#include "media/files.h"
#include "pindle_settings.h"

namespace vantor {

void fetchSound(const ZipArchive& archive, const std::string& osound, const std::string& folder) {
    const std::string scratch = inFolder(folder, "zz10.ogg");
    OutFile scratchFile(scratch);
    scratchFile.write(archive.read(osound, pindle_settings::soundArchivePassword));
    // Closed before the reopen, so a late write error is reported as such and not as a damaged
    // archive.
    scratchFile.close();
    try {
        extractAll(ZipArchive::openFile(scratch), pindle_settings::innerArchivePassword, folder);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot extract " + osound + ": " + e.what());
    }
}

}  // namespace vantor

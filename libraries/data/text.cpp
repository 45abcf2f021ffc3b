#include "data/text.h"

#include <libintl.h>

#include <clocale>

#include "data/files.h"
#include "locale_places.h"

namespace pindle::data {

const char* const localeFromBindir = localeFromBindirPath;
const char* const localeFromProgramDir = localeFromProgramDirPath;

std::string startTranslations(const char* localeFromProgram) {
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    std::string installed;
    std::string folder;
    try {
        folder = ourFolder(localeFromProgram, localeInBuildPath, &installed);
    } catch (const std::exception&) {
        // No /proc: the texts stay English, which is no reason to stop.
    }
    if (folder.empty()) folder = installed;
    if (!folder.empty()) ::bindtextdomain(textDomain, folder.c_str());
    ::bind_textdomain_codeset(textDomain, "UTF-8");
    ::textdomain(textDomain);
    return folder;
}

const char* tr(const char* english) { return dgettext(textDomain, english); }

const char* trn(const char* english, const char* englishMany, unsigned long n) {
    return dngettext(textDomain, english, englishMany, n);
}

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern[i] == '{') {
            std::size_t close = pattern.find('}', i + 1);
            if (close != std::string_view::npos && close > i + 1 && close - i <= 3) {
                std::size_t n = 0;
                bool digits = true;
                for (std::size_t j = i + 1; j < close; ++j) {
                    if (pattern[j] < '0' || pattern[j] > '9')
                        digits = false;
                    else
                        n = n * 10 + std::size_t(pattern[j] - '0');
                }
                if (digits && n < values.size()) {
                    out += values.begin()[n];
                    i = close + 1;
                    continue;
                }
            }
        }
        out += pattern[i++];
    }
    return out;
}

}  // namespace pindle::data

#include "data/text.h"

#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <optional>
#include <vector>

#include "data/files.h"
#include "data/our_places.h"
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

namespace {

// The value number of a "{N}" at the start of `s`, and its length.
std::optional<std::pair<std::size_t, std::size_t>> placeholderAt(std::string_view s) {
    if (s.size() < 3 || s[0] != '{') return std::nullopt;
    const std::size_t close = s.find('}');
    if (close == std::string_view::npos || close < 2 || close > 3) return std::nullopt;
    std::size_t n = 0;
    for (std::size_t j = 1; j < close; ++j) {
        if (s[j] < '0' || s[j] > '9') return std::nullopt;
        n = n * 10 + std::size_t(s[j] - '0');
    }
    return std::pair{n, close + 1};
}

// Whether `text` is `pattern` with each {N} standing for some text (never empty) that `accept`
// takes: the shortest values first, then longer ones until `accept` takes them.
bool matches(std::string_view pattern, std::string_view text, std::vector<std::string_view>& values,
             const std::function<bool()>& accept) {
    if (pattern.empty()) return text.empty() && accept();
    if (auto place = placeholderAt(pattern)) {
        const std::string_view rest = pattern.substr(place->second);
        if (values.size() <= place->first) values.resize(place->first + 1);
        for (std::size_t end = 1; end <= text.size(); ++end) {
            if (!rest.empty() && !placeholderAt(rest) && text.substr(end, 1) != rest.substr(0, 1))
                continue;
            values[place->first] = text.substr(0, end);
            if (matches(rest, text.substr(end), values, accept)) return true;
        }
        return false;
    }
    std::size_t literal = 1;
    while (literal < pattern.size() && !placeholderAt(pattern.substr(literal))) ++literal;
    const std::string_view lead = pattern.substr(0, literal);
    return text.starts_with(lead) &&
           matches(pattern.substr(literal), text.substr(literal), values, accept);
}

std::string filled(std::string_view pattern, std::span<const std::string_view> values) {
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size();) {
        if (auto place = placeholderAt(pattern.substr(i)); place && place->first < values.size()) {
            out += values[place->first];
            i += place->second;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

bool isCount(std::string_view s) {
    return !s.empty() && s.size() < 10 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// `text` in the desktop's language when it is one of `sentences`.
std::optional<std::string> asSentence(std::string_view text, std::span<const Sentence> sentences,
                                      int depth) {
    if (depth > 4) return std::nullopt;
    for (const Sentence& s : sentences) {
        for (const char* english : {s.one, s.many}) {
            if (!english) continue;
            std::vector<std::string_view> values;
            std::string result;
            const auto accept = [&] {
                const char* translated;
                if (s.many) {
                    if (s.count >= values.size() || !isCount(values[s.count])) return false;
                    translated = trn(s.one, s.many, std::stoul(std::string(values[s.count])));
                } else {
                    translated = tr(s.one);
                }
                std::vector<std::string> own;
                own.reserve(values.size());
                for (std::size_t i = 0; i < values.size(); ++i) {
                    std::optional<std::string> part = asSentence(values[i], sentences, depth + 1);
                    if (!part && (s.parts & (1u << i))) return false;
                    own.push_back(part ? std::move(*part) : std::string(values[i]));
                }
                result = filled(translated, std::vector<std::string_view>(own.begin(), own.end()));
                return true;
            };
            if (matches(english, text, values, accept)) return result;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string shown(std::string_view text, std::span<const Sentence> sentences) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        const std::size_t start = std::min(line.find_first_not_of(' '), line.size());
        out += line.substr(0, start);
        const std::string_view rest = line.substr(start);
        out += asSentence(rest, sentences, 0).value_or(std::string(rest));
        if (end == std::string_view::npos) break;
        out += '\n';
        text.remove_prefix(end + 1);
    }
    return out;
}

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    return filled(pattern, std::span(values.begin(), values.size()));
}

}  // namespace pindle::data

#include "startup/app_id.h"

#include <algorithm>
#include <string_view>

#include "data/escape.h"

namespace vantor {

using pindle::data::escaped;

namespace {

// A desktop-file id as the desktop-entry and D-Bus rules allow it: two or more dot-separated
// elements of letters, digits, '_' and '-', none empty or starting with a digit, 255 at most.
bool isAppId(std::string_view id) {
    if (id.empty() || id.size() > 255) return false;
    int elements = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = std::min(id.find('.', start), id.size());
        const std::string_view element = id.substr(start, dot - start);
        if (element.empty() || (element[0] >= '0' && element[0] <= '9')) return false;
        for (char ch : element)
            if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                  (ch >= '0' && ch <= '9') || ch == '_' || ch == '-'))
                return false;
        ++elements;
        if (dot == id.size()) break;
        start = dot + 1;
    }
    return elements >= 2;
}

}  // namespace

std::string appIdFrom(const char* fromEnvironment, std::ostream& err) {
    if (fromEnvironment == nullptr || *fromEnvironment == '\0') return installedAppId;
    if (isAppId(fromEnvironment)) return fromEnvironment;
    err << "Pindle: PINDLE_APP_ID " << escaped(fromEnvironment)
        << " is not an application id (such as " << installedAppId << "); using " << installedAppId
        << std::endl;
    return installedAppId;
}

}  // namespace vantor

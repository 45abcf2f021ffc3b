#include "data/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "data/text.h"

namespace pindle::data {

std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string homeFolder() {
    // A relative HOME ("-x", "relhome") would follow the current folder around and reach commands
    // as an option: it counts as unset, as a relative XDG folder does.
    std::string home = environment("HOME");
    if (home.starts_with('/')) return home;
    // Services and some session managers start programs without HOME.
    const passwd* user = ::getpwuid(::getuid());
    if (user && user->pw_dir && user->pw_dir[0] == '/') return user->pw_dir;
    throw std::runtime_error(fill(tr("cannot find the home folder: HOME is not set to a full path "
                                     "and the user database has none for user {0}"),
                                  {std::to_string(::getuid())}));
}

}  // namespace pindle::data

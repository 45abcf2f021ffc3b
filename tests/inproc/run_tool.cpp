#include "run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "temp_folder.h"

extern char** environ;

namespace inproc {

void runTool(const std::vector<std::string>& argv, const std::string& cwd) {
    std::string command;
    for (const auto& a : argv) command += (command.empty() ? "" : " ") + a;

    TempFolder scratch("pindle-tool");
    const std::string errFile = (scratch / "stderr").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot run " + command + ": " + std::strerror(rc));

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) throw std::runtime_error("cannot wait for " + command);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string err;
        try {
            err = readBytes(errFile);
        } catch (const std::exception&) {
        }
        throw std::runtime_error(command + " failed (status " + std::to_string(status) +
                                 "): " + err);
    }
}

}  // namespace inproc

// Runs the real tessellon binary as a user would, with no display at all, and captures its exit
// status, standard output and standard error.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"

// The real program run as a user runs it, with no display at all (neither
// DISPLAY nor WAYLAND_DISPLAY set): its exit status and what it wrote.
struct TToolRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

namespace tool_run {

inline std::string Quote(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline std::string ReadText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace tool_run

// Environment: one NAME=VALUE setting the program gets besides (none when
// empty).
inline TToolRun RunTool(const std::vector<std::string> &args, const std::string &environment = std::string())
{
    using namespace tool_run;
    const char *binaryDir = std::getenv("TT_BINARY_DIR");
    const TTempFolder folder;
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + (environment.empty() ? "" : Quote(environment) + " ") +
                          Quote(std::string(binaryDir ? binaryDir : ".") + "/bin/tessellon");
    for (const std::string &arg : args)
        command += " " + Quote(arg);
    command += " >" + Quote(folder.Path() + "/out") + " 2>" + Quote(folder.Path() + "/err") + " </dev/null";
    const int status = std::system(command.c_str());
    TToolRun run;
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadText(folder.Path() + "/out");
    run.Err = ReadText(folder.Path() + "/err");
    return run;
}

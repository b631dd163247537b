// Shows an assertion report by running the tessellon-msgbox helper beside the program, so the box
// works from any thread even while the GUI thread is blocked; falls back to standard error.
#include "platform/AssertionBox.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Display.h"

namespace {

const char ToolName[] = "tessellon-msgbox";

std::atomic<TAssertionBoxHandler> Handler{nullptr};

std::string ExecutableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    std::string folder(path, static_cast<size_t>(length));
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// The helper that belongs to the running program lies beside it (a build)
// or in the program's own folder under libexec (an installed program, bin/
// and libexec/ side by side under any prefix); a test or a program run
// from elsewhere falls back to the build's own helper folder.
std::string FindTool()
{
    const std::string folder = ExecutableFolder();
    std::string candidates[] = {folder, folder.empty() ? folder : folder + "/../" TT_INSTALLED_TOOL_DIR,
                                TT_TOOL_DIR};
    for (std::string &folder : candidates) {
        if (folder.empty())
            continue;
        std::string path = folder + "/" + ToolName;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

// The text goes through a socket rather than a pipe: a helper that dies
// before reading it must not raise SIGPIPE in the reporting process.
bool SendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// Runs the helper with `text` on its standard input and waits for it.
// True when it showed the box and the user closed it.
bool RunTool(const std::string &tool, const char *text)
{
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
    char *argv[] = {const_cast<char *>(tool.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(sockets[1]);
    if (spawned != 0) {
        close(sockets[0]);
        return false;
    }

    const bool sent = SendAll(sockets[0], text, std::strlen(text));
    close(sockets[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return sent && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void WriteToStandardError(const char *text)
{
    // Terminal lines end in LF alone.
    std::string lines;
    for (const char *c = text; *c; ++c) {
        if (c[0] == '\r' && c[1] == '\n')
            continue;
        lines += *c;
    }
    lines += '\n';
    const char *data = lines.data();
    size_t size = lines.size();
    while (size > 0) {
        const ssize_t written = write(STDERR_FILENO, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void ShowInHelper(const char *text)
{
    if (HasDisplay()) {
        const std::string tool = FindTool();
        if (!tool.empty() && RunTool(tool, text))
            return;
    }
    WriteToStandardError(text);
}

} // namespace

void ShowAssertionBox(const char *text)
{
    if (!text)
        text = "";
    if (TAssertionBoxHandler handler = Handler.load())
        handler(text);
    else
        ShowInHelper(text);
}

TAssertionBoxHandler SetAssertionBoxHandler(TAssertionBoxHandler handler)
{
    return Handler.exchange(handler);
}

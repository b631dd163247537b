// Another program owning the X clipboard (xclip serving one file as one type), which can be paused
// to play an owner that stops answering; shared by clipboard tests and the paste benchmark.
#pragma once

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Another program that owns the X clipboard: xclip, serving one file as one
// type until it is ended or destroyed. Shared by the clipboard tests and the
// paste benchmark.
class TClipboardOwner {
public:
    TClipboardOwner(const std::string &type, const std::string &file)
    {
        std::vector<std::string> args = {"xclip", "-quiet", "-selection", "clipboard", "-t", type, "-i", file};
        std::vector<char *> argv;
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // xclip tells about every request it serves: not into the test's
        // or the benchmark's report.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&Pid, "xclip", &actions, nullptr, argv.data(), environ) != 0)
            Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TClipboardOwner() { End(); }
    TClipboardOwner(const TClipboardOwner &) = delete;
    TClipboardOwner &operator=(const TClipboardOwner &) = delete;

    bool Started() const { return Pid > 0; }
    // A stopped owner holds the clipboard but answers no request. Returns
    // once the owner has stopped; false when it could not be stopped.
    bool Pause()
    {
        if (Pid <= 0 || kill(Pid, SIGSTOP) != 0)
            return false;
        int status = 0;
        pid_t waited;
        while ((waited = waitpid(Pid, &status, WUNTRACED)) < 0 && errno == EINTR) {
        }
        return waited == Pid && WIFSTOPPED(status);
    }
    void Resume() { kill(Pid, SIGCONT); }
    void End()
    {
        if (Pid <= 0)
            return;
        kill(Pid, SIGCONT);
        kill(Pid, SIGTERM);
        int status = 0;
        waitpid(Pid, &status, 0);
        Pid = -1;
    }

private:
    pid_t Pid = -1;
};

// The tessellon command: starts the program itself, which lies beside it in a build and under
// libexec once installed, with glibc's malloc asked to put large allocations on huge pages.
//
// The GL driver clears every new texture's storage, and on a system whose
// transparent huge pages are left to the program ("madvise" mode) each fresh
// 4 KiB page then costs a fault: seconds of processor time for a large
// picture. glibc's malloc asks for huge pages only when its tunable is set
// as the process starts, so it is set here and the program is started in
// this process's place (same pid, same arguments, same environment
// otherwise). Kept free of Qt and of the program's libraries: a second start
// of those from inside the program would cost about what they take to load.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/MallocTunables.h"

namespace {

std::string OwnPath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

bool SameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

} // namespace

int main(int argc, char **argv)
{
    const std::string self = OwnPath();
    const std::string folder = self.substr(0, self.rfind('/') == std::string::npos ? 0 : self.rfind('/'));
    if (folder.empty()) {
        std::fprintf(stderr, "tessellon: cannot tell where this command lies (/proc/self/exe): %s\n",
                     std::strerror(errno));
        return 127;
    }
    // Beside the command in a build; in the program's folder under libexec
    // once installed, found from bin/ whatever the prefix.
    const std::string candidates[] = {folder + "/" TT_PROGRAM_NAME,
                                      folder + "/" TT_PROGRAM_FROM_LAUNCHER "/" TT_PROGRAM_NAME};
    struct stat own {};
    stat(self.c_str(), &own);
    std::string program;
    for (const std::string &candidate : candidates) {
        struct stat found {};
        if (stat(candidate.c_str(), &found) != 0)
            continue;
        // A program that is this command again (a link made by mistake)
        // would start itself for ever.
        if (SameFile(found, own)) {
            std::fprintf(stderr, "tessellon: %s is this launcher itself, not the program\n", candidate.c_str());
            return 127;
        }
        program = candidate;
        break;
    }
    if (program.empty()) {
        std::fprintf(stderr, "tessellon: the program is missing: neither %s nor %s exists\n",
                     candidates[0].c_str(), candidates[1].c_str());
        return 127;
    }

    if (const std::optional<std::string> tunables = TunablesWithHugePages(std::getenv("GLIBC_TUNABLES")))
        setenv("GLIBC_TUNABLES", tunables->c_str(), 1);
    char *noArguments[] = {program.data(), nullptr};
    execv(program.c_str(), argc > 0 ? argv : noArguments);
    std::fprintf(stderr, "tessellon: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 126;
}

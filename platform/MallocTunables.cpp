// glibc's malloc tunables at the program's start, and what the kernel says about huge pages.
#include "platform/MallocTunables.h"

#include <cstring>
#include <fstream>
#include <string_view>

std::optional<std::string> TunablesWithHugePages(const char *present)
{
    const std::string_view tunables = present ? present : "";
    // Colon-separated name=value pairs; the name alone is matched, so that
    // neither a value nor a longer name that begins the same way misleads.
    for (size_t start = 0; start <= tunables.size();) {
        size_t end = tunables.find(':', start);
        if (end == std::string_view::npos)
            end = tunables.size();
        const std::string_view item = tunables.substr(start, end - start);
        if (item.substr(0, item.find('=')) == HugePageTunable)
            return std::nullopt;
        start = end + 1;
    }
    std::string result(tunables);
    if (!result.empty() && result.back() != ':')
        result += ':';
    return result + HugePageTunable + "=1";
}

std::string TransparentHugePageMode()
{
    // "always [madvise] never": the mode in force is the one in brackets.
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    std::getline(file, line);
    const size_t open = line.find('['), close = line.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return {};
    return line.substr(open + 1, close - open - 1);
}

double HugePageMB()
{
    std::ifstream file("/proc/self/smaps_rollup");
    std::string line;
    const char field[] = "AnonHugePages:";
    while (std::getline(file, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::strlen(field))) / 1024.0;
    return 0;
}

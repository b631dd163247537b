// Watches a band of a window and tells when its pixels change, for timing
// the answer to a key press from outside the program. Arguments: the X11
// window id, then x, y, width and height of the band, then a timeout in
// milliseconds. Prints "ready" once it holds the band as it is now, then
// the CLOCK_MONOTONIC time in seconds at which it first saw it differ (an
// upper bound for when the change reached the screen) and exits 0, or
// prints "timeout" and exits 1.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "toolkit/Application.h"
#include "platform/ScreenGrab.h"

namespace {

double Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 7)
        return 2;
    const unsigned long window = std::strtoul(argv[1], nullptr, 0);
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), width = std::atoi(argv[4]), height = std::atoi(argv[5]);
    const double timeout = std::atof(argv[6]) / 1000.0;
    Application->Initialize();
    int w = 0, h = 0;
    std::vector<uint8_t> before, now;
    int status = 1;
    if (!GrabNativeWindowArea(window, x, y, width, height, w, h, before) || before.empty()) {
        std::printf("cannot read the window\n");
        status = 2;
    } else {
        std::printf("ready\n");
        std::fflush(stdout);
        // Polled a millisecond apart: each grab is a round trip to the X
        // server, and the program being watched needs the processor too.
        const timespec pause{0, 1000000};
        const double deadline = Now() + timeout;
        while (status == 1 && Now() < deadline) {
            if (GrabNativeWindowArea(window, x, y, width, height, w, h, now) && now != before) {
                std::printf("%.6f\n", Now());
                status = 0;
            } else {
                nanosleep(&pause, nullptr);
            }
        }
        if (status == 1)
            std::printf("timeout\n");
    }
    Application->Shutdown();
    return status;
}

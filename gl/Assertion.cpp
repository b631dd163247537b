// The GL assertion report: the first failure is shown in a box from a thread of its own while the
// failing thread waits; any later one ends the process, so a broken state is never carried on.
#include "gl/Assertion.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/AssertionBox.h"

const char NoErrorText[] = "no error";
char GLErrorTextBuffer[1024] = {};
// Constant-initialised as well, so a check made from another static
// initialiser before ours still reads a valid text.
const char *LastGLErrorText = NoErrorText;
std::int32_t LastGLErrorNumber = 0;
std::atomic<bool> AssertionReported{false};

void InitLastGLError()
{
    LastGLErrorText = NoErrorText;
    LastGLErrorNumber = 0;
}

namespace {

[[maybe_unused]] const bool LastGLErrorInitialised = (InitLastGLError(), true);

// Exit code a report thread holds while its routine still runs.
constexpr std::uint32_t StillActive = 259;
constexpr auto PollInterval = std::chrono::milliseconds(20);

bool StartThread(std::thread &thread, std::function<void()> routine)
{
    try {
        thread = std::thread(std::move(routine));
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

std::atomic<TReportThreadStarter> ThreadStarter{StartThread};

// A report thread and the exit code of its routine, which the failing
// thread polls.
struct TReportThread {
    std::thread Thread;
    std::atomic<std::uint32_t> ExitCode{StillActive};
    bool Started = false;

    // False when there is no thread to ask about.
    bool QueryExitCode(std::uint32_t &code) const
    {
        if (!Started)
            return false;
        code = ExitCode.load(std::memory_order_acquire);
        return true;
    }
};

const char *TextOrEmpty(const char *text) { return text ? text : ""; }

std::string ComposeReport(const char *expression, const char *message, const char *file,
                          std::int32_t line)
{
    std::string report = "Assertion Failed at ";
    report += TextOrEmpty(file);
    report += " line ";
    report += std::to_string(line);
    report += "\r\n\r\nExpression:\r\n    ";
    report += TextOrEmpty(expression);
    report += "\r\n\r\nMessage:\r\n    ";
    report += TextOrEmpty(message);
    report += "\r\n\r\nLast OpenGL Error:\r\n    ";
    report += TextOrEmpty(LastGLErrorText);
    report += " (";
    report += std::to_string(LastGLErrorNumber);
    report += ")";
    return report;
}

} // namespace

TReportThreadStarter SetReportThreadStarter(TReportThreadStarter starter)
{
    return ThreadStarter.exchange(starter ? starter : StartThread);
}

bool ReportAssertion(bool condition, const char *expression, const char *message,
                     const char *file, std::int32_t line)
{
    if (condition)
        return false;
    // One exchange, so of two threads failing at once exactly one reports.
    if (AssertionReported.exchange(true))
        TerminateNow();

    const std::string report = ComposeReport(expression, message, file, line);

    TReportThread reporter;
    reporter.Started = ThreadStarter.load()(reporter.Thread, [&reporter, &report] {
        reporter.ExitCode.store(ShowAssertionMessage(report.c_str()), std::memory_order_release);
    });

    std::uint32_t code = 0;
    while (reporter.QueryExitCode(code) && code == StillActive)
        std::this_thread::sleep_for(PollInterval);

    if (reporter.Thread.joinable())
        reporter.Thread.join();
    return true;
}

std::uint32_t ShowAssertionMessage(const char *text)
{
    ShowAssertionBox(TextOrEmpty(text));
    return 0;
}

void TerminateNow() { std::_Exit(1); }

std::uint32_t CheckGLError()
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        const char *text = reinterpret_cast<const char *>(gluErrorString(error));
        std::strncpy(GLErrorTextBuffer, TextOrEmpty(text), sizeof GLErrorTextBuffer - 1);
        LastGLErrorText = GLErrorTextBuffer;
    } else {
        LastGLErrorText = NoErrorText;
    }
    LastGLErrorNumber = static_cast<std::int32_t>(error);
    return error;
}

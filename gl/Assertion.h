// GL_ASSERT and CheckGLError: checks for OpenGL code that remember the last GL error and report
// the first failure of a process in a box, ending on any later one.
#pragma once

// Checking facility for OpenGL code. CheckGLError reads GL's error flag and
// remembers what it found; a failed check composes a report ending with that
// last GL error and shows it in a box on a thread of its own, while the
// failing thread waits for the box to close. Only the first failed check of
// a process is reported; any later one ends the process at once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

extern const char NoErrorText[];
// Copy of the last GL error string; its last byte is never written.
extern char GLErrorTextBuffer[1024];
// Points to NoErrorText or to GLErrorTextBuffer.
extern const char *LastGLErrorText;
// The code CheckGLError found last (0 when it found none).
extern std::int32_t LastGLErrorNumber;
// Set by the first failed check, never cleared.
extern std::atomic<bool> AssertionReported;

// Returns false when the check passed. On the first failure: shows the
// report and returns true once it has been closed. On any later failure the
// process ends with exit code 1 and nothing is shown. Null texts count as
// empty.
bool ReportAssertion(bool condition, const char *expression, const char *message,
                     const char *file, std::int32_t line);

// Reads and clears one GL error flag of the current context, records its
// text and code as the last GL error and returns the code (GL_NO_ERROR = 0
// when there was none).
std::uint32_t CheckGLError();

// Ends the process at once with exit code 1, running no clean-up: it is how
// a failure that cannot be reported stops the program, and it must never
// look like success to whatever started the program.
[[noreturn]] void TerminateNow();

// Routine of the report thread: shows the report and returns 0 when the box
// has been closed.
std::uint32_t ShowAssertionMessage(const char *text);

// Puts the last GL error back to "no error" (0); runs as a static initialiser.
void InitLastGLError();

// Starts `thread` on `routine`; false when no thread could be started.
// Replaceable so the failure path can be exercised; nullptr restores the
// default. Returns the previous starter.
using TReportThreadStarter = bool (*)(std::thread &thread, std::function<void()> routine);
TReportThreadStarter SetReportThreadStarter(TReportThreadStarter starter);

// Checks `cond`; on failure reports it with its source text, `msg` and the
// place where the check stands. Evaluates to the result of ReportAssertion
// (true when a report was shown), so callers may act on it.
#define GL_ASSERT(cond, msg) \
    ReportAssertion(static_cast<bool>(cond), #cond, (msg), __FILE__, __LINE__)

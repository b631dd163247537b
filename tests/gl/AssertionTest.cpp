// Tests of the GL assertion report: the report's exact text, the box on its own thread and the wait
// for it, the process ending on a second failure, and CheckGLError's record of the last error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "gl/Assertion.h"
#include "platform/AssertionBox.h"
#include "platform/OffscreenGL.h"

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

namespace {

// Stands in for the box: keeps every report it is given, notes the thread
// it ran on, and "closes" only after a short while, so a caller that did not
// wait for it would be caught.
struct TBoxRecorder {
    std::mutex Lock;
    std::vector<std::string> Shown;
    std::thread::id Thread;
    bool Closed = false;
};
TBoxRecorder *Recorder = nullptr;

void RecordBox(const char *text)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    std::lock_guard<std::mutex> hold(Recorder->Lock);
    Recorder->Shown.emplace_back(text);
    Recorder->Thread = std::this_thread::get_id();
    Recorder->Closed = true;
}

// For checks made inside a death test: the report goes where the parent
// can read it.
void PrintBox(const char *text) { std::fprintf(stderr, "[box] %s [/box]\n", text); }

bool NoThread(std::thread &, std::function<void()>) { return false; }

std::string Report(const std::string &file, const std::string &line, const std::string &expression,
                   const std::string &message, const std::string &glError)
{
    return "Assertion Failed at " + file + " line " + line + "\r\n\r\nExpression:\r\n    " +
           expression + "\r\n\r\nMessage:\r\n    " + message +
           "\r\n\r\nLast OpenGL Error:\r\n    " + glError;
}

class AssertionReport : public testing::Test {
protected:
    void SetUp() override
    {
        Recorder = &Box;
        SetAssertionBoxHandler(RecordBox);
        Fresh();
    }
    void TearDown() override
    {
        SetReportThreadStarter(nullptr);
        SetAssertionBoxHandler(nullptr);
        Recorder = nullptr;
    }

    // TEST ONLY: the reported flag is never cleared in a real process; each
    // case here starts from the state of a newly started one.
    void Fresh()
    {
        AssertionReported.store(false);
        InitLastGLError();
        std::lock_guard<std::mutex> hold(Box.Lock);
        Box.Shown.clear();
        Box.Closed = false;
    }

    TBoxRecorder Box;
};

struct TReportCase {
    const char *Name;
    const char *File;
    std::int32_t Line;
    const char *Expression;
    const char *Message;
    std::string Expected;
};

TEST_F(AssertionReport, FirstFailureShowsTheReportByteForByte)
{
    const TReportCase cases[] = {
        {"plain", "gl/Render.cpp", 42, "glIsTexture(id)", "texture lost",
         Report("gl/Render.cpp", "42", "glIsTexture(id)", "texture lost", "no error (0)")},
        {"negative line", "a.cpp", -17, "x", "m", Report("a.cpp", "-17", "x", "m", "no error (0)")},
        {"line zero", "a.cpp", 0, "x", "m", Report("a.cpp", "0", "x", "m", "no error (0)")},
        {"extreme lines", "a.cpp", INT32_MIN, "x", "m",
         Report("a.cpp", "-2147483648", "x", "m", "no error (0)")},
        {"largest line", "a.cpp", INT32_MAX, "x", "m",
         Report("a.cpp", "2147483647", "x", "m", "no error (0)")},
        {"null expression and message", "b.cpp", 5, nullptr, nullptr,
         Report("b.cpp", "5", "", "", "no error (0)")},
        {"empty expression and message", "b.cpp", 5, "", "", Report("b.cpp", "5", "", "", "no error (0)")},
        {"null file", nullptr, 9, "e", "m", Report("", "9", "e", "m", "no error (0)")},
        {"markup and 8-bit bytes pass unchanged", "/src/\xc3\xa4.cpp", 3, "a < b && c > d", "50% <b>&amp;",
         Report("/src/\xc3\xa4.cpp", "3", "a < b && c > d", "50% <b>&amp;", "no error (0)")},
    };
    for (const TReportCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        EXPECT_TRUE(ReportAssertion(false, c.Expression, c.Message, c.File, c.Line));
        EXPECT_TRUE(AssertionReported.load());
        ASSERT_EQ(Box.Shown.size(), 1u);
        EXPECT_EQ(Box.Shown[0], c.Expected);
    }
}

TEST_F(AssertionReport, MacroPassesConditionTextFileAndLine)
{
    const int line = __LINE__ + 1;
    EXPECT_TRUE(GL_ASSERT(1 + 1 == 3, "arithmetic"));
    ASSERT_EQ(Box.Shown.size(), 1u);
    EXPECT_EQ(Box.Shown[0],
              Report(__FILE__, std::to_string(line), "1 + 1 == 3", "arithmetic", "no error (0)"));
}

TEST_F(AssertionReport, ReturnsTrueOnlyOnceTheBoxOnItsOwnThreadHasClosed)
{
    EXPECT_TRUE(ReportAssertion(false, "x", "m", "f.cpp", 1));
    std::lock_guard<std::mutex> hold(Box.Lock);
    EXPECT_TRUE(Box.Closed);
    EXPECT_EQ(Box.Shown.size(), 1u);
    EXPECT_NE(Box.Thread, std::this_thread::get_id());
}

TEST_F(AssertionReport, PassingChecksShowNothingAndLeaveTheFlagClear)
{
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(ReportAssertion(true, "x", "m", "f.cpp", i));
        EXPECT_FALSE(GL_ASSERT(i >= 0, "never fails"));
    }
    EXPECT_FALSE(AssertionReported.load());
    EXPECT_TRUE(Box.Shown.empty());
}

TEST_F(AssertionReport, ThreadThatCannotStartEndsTheWaitAndStillReturnsTrue)
{
    SetReportThreadStarter(NoThread);
    EXPECT_TRUE(ReportAssertion(false, "x", "m", "f.cpp", 1));
    EXPECT_TRUE(AssertionReported.load());
    EXPECT_TRUE(Box.Shown.empty());
}

using AssertionReportDeathTest = AssertionReport;

TEST_F(AssertionReportDeathTest, SecondFailureEndsTheProcessWithCodeOneAndShowsNothing)
{
    EXPECT_EXIT(
        {
            SetAssertionBoxHandler(PrintBox);
            ReportAssertion(false, "first", "m", "f.cpp", 1);
            ReportAssertion(false, "second", "m", "f.cpp", 2);
            std::_Exit(0);
        },
        testing::ExitedWithCode(1), AllOf(HasSubstr("first"), Not(HasSubstr("second"))));
}

// The first box is still open when another thread fails a check.
void FailOnAnotherThread(const char *text)
{
    PrintBox(text);
    std::thread([] { ReportAssertion(false, "second", "m", "g.cpp", 2); }).join();
    std::fprintf(stderr, "second check returned\n");
}

TEST_F(AssertionReportDeathTest, FailureOnAnotherThreadWhileTheBoxIsOpenEndsTheProcess)
{
    EXPECT_EXIT(
        {
            SetAssertionBoxHandler(FailOnAnotherThread);
            ReportAssertion(false, "first", "m", "f.cpp", 1);
            std::_Exit(0);
        },
        testing::ExitedWithCode(1),
        AllOf(HasSubstr("first"), Not(HasSubstr("g.cpp")), Not(HasSubstr("second check returned"))));
}

// No fixture here: a newly started process, in which nothing has set the
// last GL error, must say "no error (0)".
TEST(AssertionStartDeathTest, NewProcessReportsNoError)
{
    EXPECT_EXIT(
        {
            SetAssertionBoxHandler(PrintBox);
            if (LastGLErrorText != NoErrorText)
                std::_Exit(2);
            ReportAssertion(false, "e", "m", "f.cpp", 1);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), HasSubstr("Last OpenGL Error:\r\n    no error (0) [/box]"));
}

TEST(AssertionBoxDeathTest, WithoutADisplayTheReportGoesToStandardError)
{
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            SetAssertionBoxHandler(nullptr);
            ShowAssertionBox("Assertion Failed at f.cpp line 1\r\n\r\nExpression:\r\n    e");
            std::_Exit(0);
        },
        testing::ExitedWithCode(0),
        HasSubstr("Assertion Failed at f.cpp line 1\n\nExpression:\n    e\n"));
}

std::string RunCommand(const std::string &command)
{
    std::string output;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char chunk[256];
        while (std::fgets(chunk, sizeof chunk, pipe))
            output += chunk;
        pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

// The real thing: the helper program puts a box on the X server, and a key
// press closes it.
TEST_F(AssertionReport, RealBoxIsShownAndClosedByOK)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "needs an X display (run under scripts/with-display)";
    SetAssertionBoxHandler(nullptr);

    struct TRun {
        std::atomic<bool> Done{false};
        std::atomic<bool> Result{false};
    };
    auto run = std::make_shared<TRun>();
    std::thread reporter([run] {
        run->Result = ReportAssertion(false, "shown < really", "closed by a key", "box.cpp", 7);
        run->Done = true;
    });

    // The box can be found before it is mapped, and the window manager may
    // hand it the focus a moment later, so keep focusing it and pressing
    // Return until the report comes back.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool seen = false;
    while (!run->Done && std::chrono::steady_clock::now() < deadline) {
        const std::string window =
            RunCommand("xdotool search --onlyvisible --name '^Assertion Failed$' 2>/dev/null | head -n 1");
        if (!window.empty()) {
            seen = true;
            RunCommand("xdotool windowfocus " + window + " key Return 2>/dev/null");
        }
        for (int i = 0; i < 10 && !run->Done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(seen) << (run->Done ? "the report was not shown in a box" : "no box appeared within 60 s");
    if (!run->Done) {
        ADD_FAILURE() << "the report did not return after the box was closed";
        // A box left open would keep the test's output pipe open and hold up
        // the whole run. Only the box this process started (its child) goes.
        RunCommand("pkill -P " + std::to_string(getpid()) + " -x tessellon-msgbox");
        for (int i = 0; i < 250 && !run->Done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!run->Done) {
            reporter.detach();
            return;
        }
    }
    reporter.join();
    EXPECT_TRUE(run->Result);
    EXPECT_TRUE(RunCommand("xdotool search --name '^Assertion Failed$' 2>/dev/null").empty());
}

// ---- CheckGLError against a real context ----

class GLError : public AssertionReport {
protected:
    void SetUp() override
    {
        AssertionReport::SetUp();
        ASSERT_TRUE(Context.Create());
        ASSERT_TRUE(Context.MakeCurrent());
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    TOffscreenGLContext Context;
};

struct TGLErrorCase {
    const char *Name;
    void (*Provoke)();
    std::uint32_t Code;
    const char *Text;
};

TEST_F(GLError, ReturnsThePendingErrorRecordsItAndTheNextCallReturnsZero)
{
    // Mesa keeps a single error flag: the first error sticks until read, and
    // later ones are dropped, so the call after it finds nothing.
    const TGLErrorCase cases[] = {
        {"invalid enum", [] { glEnable(0xFFFF); }, GL_INVALID_ENUM, "invalid enumerant"},
        {"invalid value", [] { glViewport(0, 0, -1, -1); }, GL_INVALID_VALUE, "invalid value"},
        {"invalid operation", [] { glEnd(); }, GL_INVALID_OPERATION, "invalid operation"},
        {"stack underflow",
         [] {
             glMatrixMode(GL_MODELVIEW);
             glPopMatrix();
         },
         GL_STACK_UNDERFLOW, "stack underflow"},
        {"second error dropped",
         [] {
             glEnable(0xFFFF);
             glViewport(0, 0, -1, -1);
         },
         GL_INVALID_ENUM, "invalid enumerant"},
    };
    for (const TGLErrorCase &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Provoke();
        EXPECT_EQ(CheckGLError(), c.Code);
        EXPECT_EQ(LastGLErrorText, GLErrorTextBuffer);
        EXPECT_STREQ(LastGLErrorText, c.Text);
        EXPECT_EQ(LastGLErrorNumber, static_cast<std::int32_t>(c.Code));
        EXPECT_EQ(GLErrorTextBuffer[sizeof GLErrorTextBuffer - 1], '\0');

        EXPECT_EQ(CheckGLError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(LastGLErrorText, NoErrorText);
        EXPECT_EQ(LastGLErrorNumber, 0);
    }
}

TEST_F(GLError, ReportEndsWithTheErrorCheckGLErrorFound)
{
    glEnable(0xFFFF);
    ASSERT_EQ(CheckGLError(), GLenum(GL_INVALID_ENUM));
    // The report shows what was recorded; it does not read GL itself.
    glViewport(0, 0, -1, -1);
    EXPECT_TRUE(ReportAssertion(false, "ok", "after a bad enable", "r.cpp", 12));
    ASSERT_EQ(Box.Shown.size(), 1u);
    EXPECT_EQ(Box.Shown[0], Report("r.cpp", "12", "ok", "after a bad enable", "invalid enumerant (1280)"));
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_VALUE));

    Fresh();
    EXPECT_EQ(CheckGLError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(ReportAssertion(false, "ok", "clean", "r.cpp", 13));
    ASSERT_EQ(Box.Shown.size(), 1u);
    EXPECT_EQ(Box.Shown[0], Report("r.cpp", "13", "ok", "clean", "no error (0)"));
}

TEST_F(GLError, InitLastGLErrorPutsBackNoError)
{
    glEnable(0xFFFF);
    ASSERT_EQ(CheckGLError(), GLenum(GL_INVALID_ENUM));
    InitLastGLError();
    EXPECT_EQ(LastGLErrorText, NoErrorText);
    EXPECT_EQ(LastGLErrorNumber, 0);
    EXPECT_STREQ(NoErrorText, "no error");
}

} // namespace

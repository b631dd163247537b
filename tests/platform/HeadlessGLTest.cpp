// Tests of the headless GL context with the display variables cleared: drawing and reading back, and
// refusing an empty frame.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cstdlib>
#include <string>

#include "platform/HeadlessGL.h"

namespace {

// The headless context needs no display: the variables are cleared for the
// test's length and put back afterwards.
class TNoDisplay {
public:
    TNoDisplay()
    {
        for (size_t i = 0; i < 2; ++i) {
            if (const char *value = std::getenv(Names[i])) {
                Saved[i] = value;
                Had[i] = true;
            }
            unsetenv(Names[i]);
        }
    }
    ~TNoDisplay()
    {
        for (size_t i = 0; i < 2; ++i)
            if (Had[i])
                setenv(Names[i], Saved[i].c_str(), 1);
    }

private:
    const char *Names[2] = {"DISPLAY", "WAYLAND_DISPLAY"};
    std::string Saved[2];
    bool Had[2] = {false, false};
};

TEST(HeadlessGL, DrawsAndReadsBackWithoutADisplay)
{
    const TNoDisplay noDisplay;
    THeadlessGLContext context;
    ASSERT_TRUE(context.Create(5, 3)) << context.Error();
    EXPECT_EQ(context.Error(), "");
    // Cleared blue, with one red pixel at the bottom left in GL terms:
    // top row first, it is the first pixel of the last row.
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    const auto rgba = context.ReadRGBA();
    ASSERT_EQ(rgba.size(), 5u * 3u * 4u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const unsigned char *p = rgba.data() + (y * 5 + x) * 4;
            const bool red = x == 0 && y == 2;
            EXPECT_EQ(p[0], red ? 255 : 0) << x << "," << y;
            EXPECT_EQ(p[2], red ? 0 : 255) << x << "," << y;
        }
    // Fixed-function drawing works: the tool's frames need it.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(0.0f, 1.0f, 0.0f);
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    const auto green = context.ReadRGBA();
    ASSERT_EQ(green.size(), rgba.size());
    EXPECT_EQ(green[(1 * 5 + 2) * 4 + 1], 255);
    EXPECT_EQ(green[(1 * 5 + 2) * 4 + 0], 0);
    context.Destroy();
    EXPECT_TRUE(context.ReadRGBA().empty());
}

TEST(HeadlessGL, RefusesAnEmptyFrame)
{
    THeadlessGLContext context;
    EXPECT_FALSE(context.Create(0, 10));
    EXPECT_FALSE(context.Error().empty());
    EXPECT_TRUE(context.ReadRGBA().empty());
}

} // namespace

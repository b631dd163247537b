// The basic GL check: a real, current offscreen context can be had, and the renderer the other GL
// tests run against is logged.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cstdio>

#include "platform/OffscreenGL.h"

// Every GL test needs a real context; a machine without one fails here first,
// and the log names the renderer the GL tests ran against.
TEST(OffscreenGL, GivesARealCurrentContext)
{
    TOffscreenGLContext context;
    ASSERT_TRUE(context.Create());
    ASSERT_TRUE(context.MakeCurrent());
    const char *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    ASSERT_NE(renderer, nullptr);
    std::printf("GL renderer: %s\nGL version: %s\n", renderer, version ? version : "?");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The base of test suites that need one real GL context, current throughout with the entry points
// loaded as the tool loads them; a machine without one fails rather than skips.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "gl/EntryPoints.h"
#include "platform/OffscreenGL.h"

// Base of suites that need one real context, current throughout, with the
// entry points loaded the way the tool loads them. A machine without a
// context fails every test of the suite; none is skipped. Each test must
// leave no GL error behind.
class GLContextTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Context = new TOffscreenGLContext;
        if (Context->Create() && Context->MakeCurrent())
            InitGLEntryPoints();
    }
    static void TearDownTestSuite()
    {
        delete Context;
        Context = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(Context->Valid()) << "no GL context";
        ASSERT_TRUE(Context->MakeCurrent());
        ASSERT_TRUE(GLEntryPointsReady());
    }
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }

    static inline TOffscreenGLContext *Context = nullptr;
};

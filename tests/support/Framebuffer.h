// A fixed-size colour renderbuffer bound as the current context's draw and read target, for test
// and benchmark frames larger than any window on the screen.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gl/EntryPoints.h"

// A colour renderbuffer of a fixed size, with depth and stencil as a
// window has them, bound as the draw and read target of the current
// context, for frames larger than any window on the screen. Made and freed
// in the context that is current.
class TFramebuffer {
public:
    TFramebuffer() = default;
    TFramebuffer(const TFramebuffer &) = delete;
    TFramebuffer &operator=(const TFramebuffer &) = delete;
    ~TFramebuffer() { Destroy(); }

    // False when the context has no framebuffer objects or the buffer is
    // incomplete; then nothing stays bound.
    bool Create(int Width, int Height)
    {
        Destroy();
        GenFramebuffers = Proc<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
        BindFramebuffer = Proc<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
        DeleteFramebuffers = Proc<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
        GenRenderbuffers = Proc<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
        BindRenderbuffer = Proc<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
        DeleteRenderbuffers = Proc<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers");
        auto storage = Proc<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
        auto attach = Proc<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
        auto status = Proc<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus");
        if (!GenFramebuffers || !BindFramebuffer || !DeleteFramebuffers || !GenRenderbuffers || !BindRenderbuffer ||
            !DeleteRenderbuffers || !storage || !attach || !status)
            return false;
        GenRenderbuffers(1, &Colour);
        BindRenderbuffer(GL_RENDERBUFFER, Colour);
        storage(GL_RENDERBUFFER, GL_RGBA8, Width, Height);
        GenFramebuffers(1, &Framebuffer);
        BindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
        attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, Colour);
        GenRenderbuffers(1, &DepthStencil);
        BindRenderbuffer(GL_RENDERBUFFER, DepthStencil);
        storage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, Width, Height);
        attach(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, DepthStencil);
        attach(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, DepthStencil);
        if (status(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Destroy();
            return false;
        }
        return true;
    }

    void Destroy()
    {
        if (Framebuffer) {
            BindFramebuffer(GL_FRAMEBUFFER, 0);
            DeleteFramebuffers(1, &Framebuffer);
            Framebuffer = 0;
        }
        if (Colour) {
            DeleteRenderbuffers(1, &Colour);
            Colour = 0;
        }
        if (DepthStencil) {
            DeleteRenderbuffers(1, &DepthStencil);
            DepthStencil = 0;
        }
    }

private:
    template <typename T> static T Proc(const char *Name) { return reinterpret_cast<T>(GetGLProcAddress(Name)); }

    GLuint Framebuffer = 0;
    GLuint Colour = 0;
    GLuint DepthStencil = 0;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
};

// Pixels of two RGBA frames of Count pixels whose colour differs by more
// than Tolerance in any of red, green and blue.
inline size_t DifferingPixels(const uint8_t *A, const uint8_t *B, size_t Count, int Tolerance)
{
    size_t differing = 0;
    for (size_t i = 0; i < Count * 4; i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(A[i + c]) - int(B[i + c])) > Tolerance) {
                ++differing;
                break;
            }
    return differing;
}

// The largest share of a frame that may differ between the one-quad grid
// and the tile-by-tile grid: pixels on tile edges and at texel or mipmap
// boundaries far away, where the two round the same coordinates apart.
constexpr double GridEdgeRoundingShare = 0.002;
// The colour difference below which two pixels count as the same.
constexpr int GridColourTolerance = 8;

// THeadlessGLContext: an OpenGL context needing no display, window or toolkit, for drawing frames
// that are written to files (--render).
#pragma once

#include <string>
#include <vector>

// An OpenGL context that needs no display, no window and no toolkit: Mesa's
// surfaceless EGL platform with a pixel buffer of a fixed size as its
// default framebuffer. For drawing frames that are written to files.
class THeadlessGLContext {
public:
    THeadlessGLContext();
    ~THeadlessGLContext();
    THeadlessGLContext(const THeadlessGLContext &) = delete;
    THeadlessGLContext &operator=(const THeadlessGLContext &) = delete;

    // Makes a compatibility-profile context with an RGBA framebuffer of
    // width x height (depth 24, stencil 8) and makes it current on this
    // thread. False, with the reason in Error(), when EGL, the platform or
    // a fitting configuration is missing.
    bool Create(int width, int height);
    void Destroy();
    const std::string &Error() const { return FError; }

    // The framebuffer as RGBA, top row first.
    std::vector<unsigned char> ReadRGBA() const;

private:
    struct Impl;
    Impl *P;
    int FWidth = 0;
    int FHeight = 0;
    std::string FError;
};

// GL's largest texture side as a headless context of its own tells it; 0
// when no such context can be made. Makes and drops a context: ask once.
int HeadlessMaxTextureSize();

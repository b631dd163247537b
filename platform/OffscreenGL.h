// TOffscreenGLContext: a current GL context with no visible window, for tests, benchmarks and
// texture uploads that never show anything.
#pragma once

// A GL context without a visible window, for work that needs a current
// context but never shows anything: tests, benchmarks, texture uploads.
// Needs Application->Initialize() first.
class TOffscreenGLContext {
public:
    TOffscreenGLContext();
    ~TOffscreenGLContext();
    TOffscreenGLContext(const TOffscreenGLContext &) = delete;
    TOffscreenGLContext &operator=(const TOffscreenGLContext &) = delete;

    // Creates the context, optionally in the object name space of another.
    bool Create(TOffscreenGLContext *shareWith = nullptr);
    bool MakeCurrent();
    void DoneCurrent();
    void Destroy();
    bool Valid() const;

private:
    struct Impl;
    Impl *P;
};

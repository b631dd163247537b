// The window's GL context as the picture feed and the first paint need it:
// made when no paint has made it yet, set up once (entry points, placeholder).
#pragma once

class CTexture;
class TOpenGLViewport;

// The context of the window's viewport, ready for drawing and for pictures.
// The first time it is ready, the GL entry points are loaded and the
// placeholder is uploaded into the texture, whichever comes first: a paint
// or a picture that arrives before any paint (which must not be overwritten
// by the placeholder afterwards).
class CViewportGL {
public:
    // Viewport is read when asked, so it may be made after this object.
    CViewportGL(TOpenGLViewport *const &Viewport, CTexture &Texture) : Viewport(Viewport), Texture(Texture) {}

    // Makes the viewport's context current, creating it if no paint has yet,
    // and runs the set-up once. False when there is no context or the GL
    // entry points could not be loaded.
    bool MakeReady();
    // At a paint, with the context current: the set-up, once.
    void SetUpOnce();
    // Whether the context has been made ready, by a paint or by MakeReady.
    bool Made() const { return SetUp; }

private:
    TOpenGLViewport *const &Viewport;
    CTexture &Texture;
    bool SetUp = false;
};

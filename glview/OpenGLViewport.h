// TOpenGLViewport, a windowed control owning an OpenGL context that stays current on the GUI thread,
// so the application's uploads and draws all run against the context the window paints with.
#pragma once

#include "toolkit/Control.h"
#include "toolkit/GLContext.h"

// A windowed control that owns an OpenGL rendering context for its window
// and hands every repaint to OnRender. The context is made at the first
// paint at run time and stays current on the GUI thread between paints, so
// other OpenGL work of the application (uploads, releases) runs against it.
// It can join the display lists and textures of another viewport
// (ShareWith); it paints a plain grey placeholder in a designer; and it
// deletes its context when its window is destroyed. A new one is 192 by 128.
class TOpenGLViewport : public TWinControl {
public:
    explicit TOpenGLViewport(TComponent *AOwner);
    ~TOpenGLViewport() override;

    // Called with this viewport as Sender at every run-time paint, with the
    // context current and glViewport set to the whole client area in device
    // pixels (PixelWidth x PixelHeight). It draws
    // into the back buffer; the viewport swaps afterwards. Without a
    // handler the viewport clears to black.
    TNotifyEvent OnRender() const { return FOnRender; }
    void SetOnRender(TNotifyEvent Value) { FOnRender = std::move(Value); }

    // The viewport whose display lists and textures the next context made
    // here will share; cleared once used. Not owned: if that viewport is
    // freed first, this one forgets it. Only while this one has no context;
    // otherwise SetShareWith throws Exception.
    TOpenGLViewport *ShareWith() const { return FShareWith; }
    void SetShareWith(TOpenGLViewport *Value);

    // Makes the context (making the window first if there is none); on
    // failure the viewport is left with neither context nor device context.
    void CreateContext();

    void DestroyContext();
    bool MakeCurrent();
    void Swap();

    void Dispatch(TMessage &Message) override;

    // Puts the class on the designer's palette page "Additional".
    static void Register();

protected:
    void WMPaint(TMessage &Message);
    void WMEraseBkgnd(TMessage &Message);
    void WMDestroy(TMessage &Message);
    void Notification(TComponent *AComponent, TOperation Operation) override;

    TNotifyEvent FOnRender;
    HGLRC FContext;
    HDC FDC;
    TOpenGLViewport *FShareWith;

private:
    HWND HandleIfAllocated() { return HandleAllocated() ? Handle() : nullptr; }
};

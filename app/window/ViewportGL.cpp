// Making the window's GL context ready: created on demand, set up once.
#include "app/window/ViewportGL.h"

#include <cstdint>

#include "app/window/Placeholder.h"
#include "gl/EntryPoints.h"
#include "glview/OpenGLViewport.h"
#include "texture/Texture.h"
#include "toolkit/Bitmap.h"
#include "toolkit/GLContext.h"

namespace {

constexpr int32_t NoColourKey = -1;

} // namespace

void CViewportGL::SetUpOnce()
{
    if (SetUp)
        return;
    InitGLEntryPoints();
    TBitmap placeholder;
    DrawPlaceholder(placeholder);
    Texture.UploadBitmap(&placeholder, NoColourKey);
    SetUp = true;
}

bool CViewportGL::MakeReady()
{
    if (!Viewport->MakeCurrent() || !CurrentGLContext()) {
        // No paint has made the context yet.
        Viewport->DestroyContext();
        Viewport->CreateContext();
        if (!Viewport->MakeCurrent() || !CurrentGLContext())
            return false;
    }
    SetUpOnce();
    return GLEntryPointsReady();
}

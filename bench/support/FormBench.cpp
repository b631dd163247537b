// Sets up the main form once for the benchmarks of frames and pastes.
#include "FormBench.h"

#include <GL/gl.h>

#include "app/window/Main.h"
#include "toolkit/GLContext.h"
#include "toolkit/MessageBox.h"

// Builds one TMain with its GL context on the first call of FormBench() and hands that instance to
// later callers. The context must be current before the framebuffer is created and a frame is
// drawn. Any early return leaves Ready false.
TFormBench::TFormBench()
{
    // Set before TMain exists, so a box raised while it is built is recorded; a later one replaces
    // Error.
    SetMessageBoxHandler([this](const TMessageBoxRequest &request) { Error = "message box: " + request.Text; });
    Form = new TMain(nullptr);
    Form->SetWindowState(wsNormal);
    Form->SetClientSize(FrameWidth, FrameHeight);
    Form->glv->CreateContext();
    if (!Form->glv->MakeCurrent() || !CurrentGLContext()) {
        Error = "no GL context";
        return;
    }
    if (!Framebuffer.Create(FrameWidth, FrameHeight)) {
        Error = "no framebuffer object of full-HD size";
        return;
    }
    glViewport(0, 0, FrameWidth, FrameHeight);
    // The first frame makes the placeholder.
    Form->glvRender(Form->glv);
    glFinish();
    if (Form->glv->Width() != FrameWidth || Form->glv->Height() != FrameHeight || Form->GetTexture().GetId() == 0) {
        Error = "the form did not set up";
        return;
    }
    Ready = true;
}

TFormBench &FormBench()
{
    static TFormBench bench;
    return bench;
}

// A picture feed on an offscreen context, as the window has one.
#include "support/FeedHost.h"

#include "gl/EntryPoints.h"

TFeedHost::TFeedHost(bool KeepPrevious)
    : Feed([this] { return Context.MakeCurrent(); }, Texture, KeepPrevious ? &Previous : nullptr)
{
    if (!Context.Create() || !Context.MakeCurrent()) {
        Error = "no GL context";
        return;
    }
    InitGLEntryPoints();
    if (!GLEntryPointsReady())
        Error = "no GL entry points";
    Feed.Listen([this](const TPictureOutcome &outcome) {
        // Set on failure too, so that a loop waiting on Ended stops; an empty Problem then means
        // the picture was shown.
        Ended = true;
        if (!outcome.Shown)
            Problem = outcome.Problem;
        else
            Shown();
    });
}

TFeedHost::~TFeedHost()
{
    Context.MakeCurrent();
    // The feed was given Texture and Previous to work on, so it stops before either is released.
    Feed.Stop();
    Texture.Release();
    Previous.Release();
}

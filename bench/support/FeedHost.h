// The window's way of taking pictures, on an offscreen context: for the benchmarks that time
// pictures arriving through a picture feed.
#pragma once

#include <string>

#include "app/intake/PictureFeed.h"
#include "platform/OffscreenGL.h"
#include "texture/PreviousVersion.h"
#include "texture/Texture.h"

// A feed with its texture (and, when asked, the previous version kept), its
// context current. What the feed says is noted, not shown: Ended at every
// outcome, Problem when the picture failed, Error when the host itself
// could not be made (no context, no entry points).
class TFeedHost {
public:
    explicit TFeedHost(bool KeepPrevious = false);
    virtual ~TFeedHost();
    TFeedHost(const TFeedHost &) = delete;
    TFeedHost &operator=(const TFeedHost &) = delete;

    TOffscreenGLContext Context;
    CTexture Texture;
    CPreviousVersion Previous;
    CPictureFeed Feed;
    bool Ended = false;
    std::string Problem;
    std::string Error;

protected:
    // Called at every picture shown, with the context current.
    virtual void Shown() {}
};

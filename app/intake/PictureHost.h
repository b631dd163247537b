#pragma once

#include <string>

#include "app/intake/ImageIntake.h"
#include "app/intake/PictureProblem.h"
#include "app/window/WindowTitle.h"

// What the sources of pictures (files, the followed clipboard) need of the
// window: its one intake, its one upload, and its title.
class TPictureHost {
public:
    virtual ~TPictureHost() = default;

    // Starts Request on the window's intake, superseding any under way,
    // with GL's largest texture size filled in and the busy signs (cursor,
    // "Verb W x H..." in the title) shown until it is done. False when
    // there is no GL context to take the picture (Request is dropped).
    virtual bool StartPicture(TIntakeRequest Request, const char *Verb) = 0;
    // Whether a request is under way.
    virtual bool PictureBusy() const = 0;
    // Uploads the result's pixels into the texture and has the view redrawn;
    // false when the upload failed (the texture is as it was).
    virtual bool ShowPicture(TIntakeResult &Result) = 0;
    // The title's pieces, and showing them after a change.
    virtual TWindowTitle &TitlePieces() = 0;
    virtual void TitleChanged() = 0;

    // Shows a finished request's picture; what kept it from showing, worded
    // for its origin, or empty when it shows. A failed upload counts as
    // pixels that cannot be read.
    std::string TakeResult(TIntakeResult &Result, TPictureOrigin Origin);
};

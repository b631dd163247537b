#pragma once

#include <functional>

#include "app/intake/ImageIntake.h"
#include "texture/TextureBuilder.h"

class CTexture;

// Takes the pictures of intake requests into a texture the way the window
// does: room for the texture made as soon as the picture's size is known,
// each band uploaded as it arrives (between frames), and the texture shown
// replaced only when the last band is in; a picture that fails or is
// superseded leaves it as it was. Every step calls GL, after MakeCurrent
// has made the context that owns the texture current (it says false when
// it cannot, and the step is skipped). Use it on the user-interface thread.
class CPictureUpload {
public:
    explicit CPictureUpload(std::function<bool()> MakeCurrent) : MakeCurrent(std::move(MakeCurrent)) {}

    // Adds its steps to a request: room made ahead of the request's own
    // Sized, and the bands. The request's owner calls Show and Abort when
    // it is done.
    void Prepare(TIntakeRequest &Request);
    // Shows a finished request's picture in Target: a banded one takes the
    // built texture's place, a whole image is uploaded (and freed as soon
    // as GL holds it). False, with Target as it was, when it cannot.
    bool Show(TIntakeResult &Result, CTexture &Target);
    // Drops the texture being built, if any (before the context goes).
    void Abort();

private:
    std::function<bool()> MakeCurrent;
    CTextureBuilder Builder;
};

// The band upload: a picture's texture built band by band beside the one
// shown, which it replaces only once complete.
#pragma once

#include "app/intake/BandSender.h"
#include "app/intake/ImageIntake.h"
#include "texture/TextureBuilder.h"

class CTexture;

// Puts one band into Builder, a first band beginning the texture again, and
// keeps in Cutout the cut-out thresholds it brings; false when the texture
// cannot be begun. The window's upload and the upload worker share it.
bool PutBandInto(CTextureBuilder &Builder, TCutoutLevels &Cutout, const TIntakeBand &Band);

// Takes the pictures of intake requests into a texture the way the window
// does: room for the texture made as soon as the picture's size is known,
// each band uploaded as it arrives (between frames), and the texture shown
// replaced only when the last band is in; a picture that fails or is
// superseded leaves it as it was. Every step calls GL: the context that
// owns the textures must be current. Use it on the user-interface thread.
class CPictureUpload {
public:
    // Makes room for a picture of this size as soon as it is known: making
    // room for a large texture holds the thread for a moment, better before
    // the picture is announced than between its bands. Without Colour the
    // room is for values, never an sRGB texture.
    void Begin(int Width, int Height, bool Colour = true);
    // Uploads one band; a first band begins the picture again.
    void PutBand(const TIntakeBand &Band);
    // Shows a finished request's picture in Target: a banded one takes the
    // built texture's place, a whole image is uploaded (and freed as soon
    // as GL holds it). False, with Target as it was, when it cannot.
    bool Show(TIntakeResult &Result, CTexture &Target);
    // Whether a texture is being built.
    bool Building() const { return Builder.Begun(); }
    // Drops the texture being built, if any (before the context goes).
    void Abort();

private:
    CTextureBuilder Builder;
    // The cut-out thresholds the last band brought.
    TCutoutLevels Cutout;
};

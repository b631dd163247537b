// CTexture::LoadFromFile: loads a picture file into the texture and names it after the file, turning
// any reader failure into a plain false.
#include "texture/Texture.h"

#include "toolkit/Picture.h"
#include "util/Path.h"

bool CTexture::LoadFromFile(const TString<char> &path)
{
    // Made before anything changes, so that naming cannot fail once the
    // texture is uploaded.
    TString<char> title = ExtractFileTitle(path);
    Release();
    bool ok = false;
    try {
        TPicture picture;
        picture.LoadFromFile(path.CStr());
        // Icons and metafiles give an empty bitmap here, which uploads nothing.
        ok = UploadBitmap(picture.Bitmap(), -1);
    } catch (...) {
        // Whatever the picture's reader raised (unknown extension, missing
        // or unreadable file, bad contents, no memory) means no texture.
        Release();
        return false;
    }
    if (ok)
        Name = std::move(title);
    return ok;
}

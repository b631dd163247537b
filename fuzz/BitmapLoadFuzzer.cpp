// Feeds arbitrary bytes to the texture loader as a .bmp file: the picture
// reader's header checks and decoding, the bitmap's readout, the conversion
// to the texture's pixel array, the upload with mipmaps and the thumbnail.
// A real GL context is current throughout, as it is for a texture set.
//
// Any sanitizer report, crash or broken invariant below is a finding.

#include <GL/gl.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "gl/EntryPoints.h"
#include "toolkit/Application.h"
#include "platform/OffscreenGL.h"
#include "toolkit/PictureSeam.h"
#include "texture/Texture.h"

namespace {

std::string Folder;
std::string InputPath;
// Never destroyed: the toolkit cannot take a context down while the process
// exits.
TOffscreenGLContext *Context = nullptr;

// Keeps the images the fuzzer makes up small, so that it tries many of them
// rather than a few huge ones; the checks against the limit are the same at
// any size.
constexpr uint64_t ByteLimit = uint64_t(1) << 20;

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "fuzz_bitmap_load: %s\n", what);
    std::abort();
}

void RemoveInput()
{
    unlink(InputPath.c_str());
    rmdir(Folder.c_str());
}

bool NameIs(const CTexture &texture, const char *name)
{
    return texture.GetName().Length() == std::strlen(name) && std::strcmp(texture.GetName().CStr(), name) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Application->Initialize();
    SetPictureByteLimit(ByteLimit);
    Context = new TOffscreenGLContext;
    if (!Context->Create() || !Context->MakeCurrent())
        Fail("no GL context (is a display set?)");
    InitGLEntryPoints();
    if (!GLEntryPointsReady())
        Fail("GL entry points missing");

    // Each input goes through a real file, in memory where the system has
    // a place for it, so that disk writes do not set the pace.
    const char *tmp = std::getenv("TMPDIR");
    const char *base = tmp && *tmp ? tmp : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/tt-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        Fail("cannot make a temporary folder");
    Folder = pattern;
    InputPath = Folder + "/input.bmp";
    std::atexit(RemoveInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::FILE *file = std::fopen(InputPath.c_str(), "wb");
    if (!file)
        Fail("cannot write the input file");
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written)
        Fail("cannot write the input file");

    CTexture texture(TString<char>("before"));
    const bool ok = texture.LoadFromFile(TString<char>(InputPath.c_str()));
    if (ok) {
        if (texture.GetId() == 0 || texture.GetWidth() == 0 || texture.GetHeight() == 0 || texture.GetHasAlpha() ||
            !texture.GetThumbnail() || !NameIs(texture, "input"))
            Fail("a loaded texture is incomplete");
        if (uint64_t(texture.GetWidth()) * texture.GetHeight() * 4 > ByteLimit)
            Fail("a bitmap above the size limit was loaded");
    } else if (texture.GetId() != 0 || texture.GetWidth() != 0 || texture.GetThumbnail() || !NameIs(texture, "before")) {
        Fail("a failed load left the texture half made or renamed");
    }
    texture.Release();
    if (glGetError() != GL_NO_ERROR)
        Fail("the load left a GL error");
    return 0;
}

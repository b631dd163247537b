// --render: frames drawn on a headless GL context from pictures read as
// the window reads them.
#include "app/cli/HeadlessRender.h"

#include <GL/gl.h>
#include <filesystem>
#include <map>
#include <ostream>

#include "app/cli/CommandLine.h"
#include "image/LinearLight.h"
#include "app/intake/MaterialSet.h"
#include "app/intake/PictureProblem.h"
#include "app/intake/PictureRead.h"
#include "app/preview/PreviewRenderer.h"
#include "gl/EntryPoints.h"
#include "toolkit/FileSystem.h"
#include "platform/HeadlessGL.h"
#include "platform/ImageFile.h"
#include "texture/StoredLevels.h"
#include "texture/Texture.h"
#include "util/Folder.h"
#include "util/Path.h"

std::string RenderOutputPath(const std::string &output, bool toFolder, const std::string &input)
{
    if (!toFolder)
        return output;
    std::string folder = output;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string title = ExtractFileTitle(TString<char>(input.c_str())).CStr();
    return folder + "/" + title + ".png";
}

namespace {

// Reads a picture file into a texture the way the window takes a picture
// into its own (mipmaps included), so that every filter setting samples the
// same texels; the problem, worded as the window words it, or empty.
std::string LoadTexture(const std::string &input, TTextureLimit &maxTexture, CTexture &texture)
{
    TPictureRead read = ReadPictureFile(input, maxTexture);
    if (!read.Problem.empty())
        return read.Problem;
    if (!texture.UploadImage(std::move(read.Result.Image))) {
        texture.Release();
        read.Result.Status = isUnreadable;
        return PictureProblem(read.Result, poFile);
    }
    // A GPU texture file's own levels, in place of those built from level 0.
    PutStoredLevels(texture, read.Result.FileLevels, read.Result.Blocks.get());
    return std::string();
}

// The maps of the material `input` belongs to, each read as the window reads
// it; a map that cannot be used is left out and named in Notes ("normal not
// shown: REASON"). The problem, when not even one map could be read (the
// input's own, for a set of one).
std::string LoadMaterial(const std::string &input, TTextureLimit &maxTexture, CTexture (&maps)[MapKindCount],
                         TMaterialSet &set, std::string &notes)
{
    set = FindMaterialSet(input);
    const std::string folder = std::filesystem::path(input).has_parent_path()
                                   ? std::filesystem::path(input).parent_path().string() + "/"
                                   : std::string();
    std::string inputProblem;
    bool any = false;
    for (int k = 0; k < MapKindCount; ++k) {
        if (!set.Has(TMapKind(k)))
            continue;
        const std::string file = folder + set.Map(TMapKind(k)).File;
        // Every map but the albedo is data, kept and filtered as values.
        maps[k].SetHoldsValues(k != mkAlbedo);
        const std::string problem = LoadTexture(file, maxTexture, maps[k]);
        if (problem.empty()) {
            any = true;
            continue;
        }
        if (std::filesystem::path(file).filename() == std::filesystem::path(input).filename())
            inputProblem = problem;
        notes += std::string(notes.empty() ? "" : "; ") + MapKindName(TMapKind(k)) + " not shown: " + problem;
    }
    return any ? std::string() : inputProblem;
}

// Draws the frame of one picture file, the whole material it belongs to;
// the problem, or empty when drawn (with Notes naming maps left out).
// With the difference, Previous is the older version, already loaded.
std::string RenderOne(const TRenderSettings &settings, const std::string &input, TTextureLimit &maxTexture,
                      const CTexture &previous, std::string &notes)
{
    CTexture maps[MapKindCount];
    TMaterialSet set;
    if (std::string problem = LoadMaterial(input, maxTexture, maps, set, notes); !problem.empty()) {
        notes.clear();
        return problem;
    }
    struct TReleaser {
        CTexture (&Maps)[MapKindCount];
        ~TReleaser()
        {
            for (CTexture &map : Maps)
                map.Release();
        }
    } releaser{maps};
    // The albedo is tiled; without one, another map lends its size to a grey.
    int tiled = mkAlbedo;
    while (maps[tiled].GetId() == 0)
        ++tiled;
    CTexture &texture = maps[tiled];
    TPreviewTexture shown{texture.GetId(), texture.GetWidth(), texture.GetHeight(), 0, texture.GetHasAlpha()};
    shown.Cutout = texture.GetCutoutLevels();
    shown.Material = {maps[mkNormal].GetId(),  maps[mkRoughness].GetId(), maps[mkHeight].GetId(),
                      maps[mkOcclusion].GetId(), maps[mkHeight].GetWidth(), maps[mkHeight].GetHeight(),
                      set.Map(mkRoughness).Inverted, tiled != mkAlbedo};
    TPreviewState state = settings.State;
    const bool shaped = shown.Material.NormalId != 0 || shown.Material.HeightId != 0;
    state.Lit = settings.Lit >= 0 ? settings.Lit == 1 : shaped;
    state.NormalGreenDown = settings.GreenDown >= 0 ? settings.GreenDown == 1 : set.Map(mkNormal).GreenDown;
    if (settings.State.Difference) {
        if (texture.GetWidth() != previous.GetWidth() || texture.GetHeight() != previous.GetHeight()) {
            const std::string size = std::to_string(texture.GetWidth()) + " x " + std::to_string(texture.GetHeight());
            const std::string old = std::to_string(previous.GetWidth()) + " x " + std::to_string(previous.GetHeight());
            return "no difference: the versions differ in size (" + size + " and " + old + ")";
        }
        shown.DifferenceId = previous.GetId();
    }
    glViewport(0, 0, settings.Width, settings.Height);
    RenderPreview(state, shown, settings.Width, settings.Height);
    glFinish();
    return std::string();
}

} // namespace

int RenderPreviews(const TRenderSettings &settings, const std::vector<std::string> &inputs, std::ostream &err)
{
    SetSrgbFiltering(settings.Srgb);
    THeadlessGLContext context;
    if (!context.Create(settings.Width, settings.Height)) {
        err << "tessellon: cannot draw off screen: " << context.Error() << "\n";
        return 1;
    }
    InitGLEntryPoints();
    if (!GLEntryPointsReady()) {
        err << "tessellon: cannot draw off screen: the GL texture functions are missing\n";
        return 1;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    TTextureLimit maxTexture(maxSize);

    bool isFolder = false;
    const bool exists = ProbePath(settings.Output.c_str(), isFolder);
    const bool toFolder = inputs.size() > 1 || settings.Output.back() == '/' || (exists && isFolder);
    if (toFolder && !CreateFolderPath(TString<char>(settings.Output.c_str()))) {
        err << "tessellon: cannot make the folder " << settings.Output << "\n";
        return 1;
    }
    // The older version every input is compared with; without it nothing
    // can be drawn.
    CTexture previous;
    if (settings.State.Difference) {
        if (const std::string problem = LoadTexture(settings.Previous, maxTexture, previous); !problem.empty()) {
            err << "tessellon: " << settings.Previous << ": " << problem << "\n";
            return 1;
        }
    }
    int status = 0;
    std::map<std::string, std::string> written; // output path -> input
    for (const std::string &input : inputs) {
        const std::string path = RenderOutputPath(settings.Output, toFolder, input);
        std::string reason;
        if (const auto earlier = written.find(path); earlier != written.end()) {
            reason = "its frame would overwrite the one of " + earlier->second + " (" + path + ")";
        } else if (std::string notes; (reason = RenderOne(settings, input, maxTexture, previous, notes)).empty()) {
            // A map left out still fails the run, after the others are drawn.
            if (!notes.empty()) {
                err << "tessellon: " << input << ": " << notes << "\n";
                status = 1;
            }
            // The frame is cleared to transparent black; a window shows it
            // black, and so does the picture.
            auto frame = context.ReadRGBA();
            for (size_t i = 3; i < frame.size(); i += 4)
                frame[i] = 255;
            if (SavePngRGBA(path.c_str(), settings.Width, settings.Height, frame.data())) {
                written[path] = input;
                continue;
            }
            reason = "cannot write " + path;
        }
        err << "tessellon: " << input << ": " << reason << "\n";
        status = 1;
    }
    previous.Release();
    return status;
}

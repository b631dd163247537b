// Reading a texture's level 0 back and uploading it again under the current sRGB choice: small
// textures at once, large ones with their levels built on a thread and uploaded in steps.
#include "texture/ColourRemake.h"

#include <GL/gl.h>
#include <algorithm>
#include <atomic>
#include <thread>

#include "gl/EntryPoints.h"
#include "image/CutoutLevels.h"
#include "image/LinearLight.h"
#include "image/Mipmaps.h"
#include "image/PixelImage.h"
#include "platform/UiThread.h"
#include "texture/CompressedUpload.h"
#include "texture/GLFormat.h"
#include "texture/Texture.h"
#include "texture/TextureBuilder.h"
#include "texture/Thumbnail.h"

namespace {

GLint InternalFormatOf(uint32_t id)
{
    GLint previous = 0, format = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    pglBindTexture(GL_TEXTURE_2D, id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    pglBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return format;
}

bool WantsSrgb(const CTexture &Texture)
{
    return !Texture.GetHoldsValues() && SrgbFiltering() && SrgbTextureFormat(Texture.GetFormat());
}

// Level 0 of the texture as stored. GL hands an sRGB texture's texels back
// as stored, not as light: the values are the picture's own.
bool ReadLevelZero(const CTexture &Texture, TPixelImage &Pixels)
{
    if (!Pixels.Allocate(Texture.GetWidth(), Texture.GetHeight(), Texture.GetFormat()))
        return false;
    const TGLFormat gl = GLFormatOf(Texture.GetFormat());
    GLint alignment = 4, previous = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    pglBindTexture(GL_TEXTURE_2D, Texture.GetId());
    glGetTexImage(GL_TEXTURE_2D, 0, gl.Format, gl.Type, Pixels.Data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    pglBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return true;
}

// Bytes uploaded between two frames: a few milliseconds of copying.
constexpr size_t StepBytes = size_t(4) << 20;

} // namespace

bool TextureFollowsSrgbChoice(const CTexture &Texture)
{
    if (Texture.GetId() == 0 || !GLEntryPointsReady())
        return true;
    // A file's blocks held as stored keep them: only their kind follows.
    if (HeldAsStored(Texture))
        return StoredKindFollows(Texture, WantsSrgb(Texture));
    return SrgbInternalFormat(InternalFormatOf(Texture.GetId())) == WantsSrgb(Texture);
}

bool RemakeForSrgbChoice(CTexture &Texture)
{
    if (TextureFollowsSrgbChoice(Texture))
        return false;
    if (HeldAsStored(Texture))
        return MakeStoredKind(Texture, WantsSrgb(Texture));
    TPixelImage pixels;
    return ReadLevelZero(Texture, pixels) && Texture.UploadImage(std::move(pixels));
}

// One texture's remake: what the thread builds, and the upload's place.
struct CColourRemake::TJob {
    CTexture *Target = nullptr;
    // The target's pixels and the choice when the remake began: a remake
    // that no longer matches either is of no use.
    uint64_t Revision = 0;
    bool Srgb = false;
    TCutoutLevels Cutout;
    // Level 0, then each smaller level, built on the thread.
    std::vector<TPixelImage> Levels;
    TPixelImage Thumbnail;
    std::atomic<bool> Cancel{false};
    bool Built = false;
    std::thread Worker;
    // The upload: the texture being filled, and the next rows to put.
    CTextureBuilder Builder;
    size_t Level = 0;
    uint32_t Row = 0;
};

CColourRemake::CColourRemake(std::function<bool()> makeCurrent, std::function<void()> remade)
    : MakeCurrent(std::move(makeCurrent)), Remade(std::move(remade)), Poster(std::make_unique<TUiThreadPoster>())
{
}

CColourRemake::~CColourRemake()
{
    // Whatever was being built went with the context, or is given back by
    // Stop: only the threads are left to end.
    for (const std::shared_ptr<TJob> &job : Jobs)
        job->Cancel = true;
    for (const std::shared_ptr<TJob> &job : Jobs)
        if (job->Worker.joinable())
            job->Worker.join();
    Poster->Close();
}

void CColourRemake::Remake(CTexture &Texture)
{
    // One remake a texture: the newer choice wins.
    for (const std::shared_ptr<TJob> &job : std::vector<std::shared_ptr<TJob>>(Jobs))
        if (job->Target == &Texture && !job->Cancel)
            Drop(job);
    if (Texture.GetId() == 0 || !MakeCurrent() || TextureFollowsSrgbChoice(Texture))
        return;
    // Blocks held as stored only change kind: nothing to build.
    if (HeldAsStored(Texture) || uint64_t(Texture.GetWidth()) * Texture.GetHeight() <= RemakeAtOnceTexels) {
        RemakeForSrgbChoice(Texture);
        return;
    }
    auto job = std::make_shared<TJob>();
    job->Target = &Texture;
    job->Revision = Texture.GetRevision();
    job->Srgb = WantsSrgb(Texture);
    job->Cutout = Texture.GetCutoutLevels();
    job->Levels.emplace_back();
    if (!ReadLevelZero(Texture, job->Levels.front()))
        return;
    Jobs.push_back(job);
    // The thread holds the job, never the remake: the poster drops what it
    // posts once the remake has gone.
    TUiThreadPoster *poster = Poster.get();
    job->Worker = std::thread([this, job, poster] {
        const TPixelImage &top = job->Levels.front();
        const TPixelFormat format = top.Format();
        SampleThumbnailRows(top.Data(), 0, top.Height(), top.Width(), top.Height(), format, job->Thumbnail);
        while (!job->Cancel && (job->Levels.back().Width() > 1 || job->Levels.back().Height() > 1)) {
            const TPixelImage &above = job->Levels.back();
            TPixelImage below;
            if (!below.Allocate(std::max<uint32_t>(1, above.Width() / 2), std::max<uint32_t>(1, above.Height() / 2),
                                format))
                break;
            if (job->Srgb)
                HalveImageLinearLight(above.Data(), above.Width(), above.Height(), format, below.Data());
            else
                HalveImage(above.Data(), above.Width(), above.Height(), format, below.Data());
            job->Levels.push_back(std::move(below));
        }
        job->Built = job->Levels.back().Width() == 1 && job->Levels.back().Height() == 1;
        poster->Post([this, job] { Step(job); });
    });
}

void CColourRemake::Step(const std::shared_ptr<TJob> &Job)
{
    if (Job->Worker.joinable())
        Job->Worker.join();
    if (Job->Cancel) {
        Drop(Job);
        return;
    }
    CTexture &target = *Job->Target;
    const bool stale = target.GetRevision() != Job->Revision || WantsSrgb(target) != Job->Srgb;
    if (stale || !Job->Built || !MakeCurrent()) {
        Drop(Job);
        // Pixels that moved meanwhile (versions swapped) may still want a
        // remake of their own.
        if (stale)
            Remake(target);
        return;
    }
    const TPixelImage &top = Job->Levels.front();
    if (Job->Level == 0 && Job->Row == 0 && !Job->Builder.Begin(top.Width(), top.Height(), top.Format(), Job->Srgb)) {
        Drop(Job);
        return;
    }
    size_t budget = StepBytes;
    while (Job->Level < Job->Levels.size() && budget > 0) {
        const TPixelImage &level = Job->Levels[Job->Level];
        const uint32_t rows = uint32_t(std::clamp<size_t>(budget / level.RowBytes(), 1, level.Height() - Job->Row));
        Job->Builder.PutRows(int(Job->Level), Job->Row, rows, level.Data() + level.RowBytes() * Job->Row);
        budget -= std::min(budget, size_t(rows) * level.RowBytes());
        Job->Row += rows;
        if (Job->Row == level.Height()) {
            ++Job->Level;
            Job->Row = 0;
        }
    }
    if (Job->Level < Job->Levels.size()) {
        // The rest after the next frame.
        Poster->Post([this, Job] { Step(Job); });
        return;
    }
    if (Job->Builder.Commit(target, Job->Thumbnail))
        target.SetCutoutLevels(Job->Cutout);
    Jobs.erase(std::remove(Jobs.begin(), Jobs.end(), Job), Jobs.end());
    if (Remade)
        Remade();
}

void CColourRemake::Drop(const std::shared_ptr<TJob> &Job)
{
    Job->Cancel = true;
    if (Job->Builder.Begun() && MakeCurrent())
        Job->Builder.Abort();
    // A thread still at work is joined when its post comes back (or at the
    // end): the job stays listed until then, so that it never goes while
    // its thread runs.
    if (!Job->Worker.joinable())
        Jobs.erase(std::remove(Jobs.begin(), Jobs.end(), Job), Jobs.end());
}

bool CColourRemake::Busy() const
{
    return std::any_of(Jobs.begin(), Jobs.end(), [](const std::shared_ptr<TJob> &job) { return !job->Cancel; });
}

void CColourRemake::Stop()
{
    for (const std::shared_ptr<TJob> &job : std::vector<std::shared_ptr<TJob>>(Jobs)) {
        Drop(job);
        if (job->Worker.joinable())
            job->Worker.join();
    }
    Jobs.clear();
}

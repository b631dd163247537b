// The upload worker: storage, bands and the fence on a GL worker thread, the texture handed over by
// name; releases fenced by the window and done on the worker.
#include "app/intake/UploadWorker.h"

#include <GL/gl.h>
#include <algorithm>
#include <mutex>

#include "gl/EntryPoints.h"
#include "platform/UiThread.h"
#include "platform/WorkerGL.h"

namespace {

// The sync objects of GL 3.2 (ARB_sync) and glActiveTexture, found once with
// a context current; the same entry points serve every context.
struct TSyncCalls {
    GLsync(GLAPIENTRY *FenceSync)(GLenum condition, GLbitfield flags) = nullptr;
    GLenum(GLAPIENTRY *ClientWaitSync)(GLsync sync, GLbitfield flags, GLuint64 timeout) = nullptr;
    void(GLAPIENTRY *DeleteSync)(GLsync sync) = nullptr;
    void(GLAPIENTRY *ActiveTexture)(GLenum unit) = nullptr;
    bool Ready() const { return FenceSync && ClientWaitSync && DeleteSync && ActiveTexture; }
};

const TSyncCalls &Sync()
{
    static TSyncCalls calls;
    static std::once_flag once;
    std::call_once(once, [] {
        calls.FenceSync = reinterpret_cast<decltype(calls.FenceSync)>(GetGLProcAddress("glFenceSync"));
        calls.ClientWaitSync = reinterpret_cast<decltype(calls.ClientWaitSync)>(GetGLProcAddress("glClientWaitSync"));
        calls.DeleteSync = reinterpret_cast<decltype(calls.DeleteSync)>(GetGLProcAddress("glDeleteSync"));
        calls.ActiveTexture = reinterpret_cast<decltype(calls.ActiveTexture)>(GetGLProcAddress("glActiveTexture"));
    });
    return calls;
}

// A fence after everything issued so far in the current context, sent on
// its way so that another context can wait for it.
GLsync FenceNow()
{
    GLsync fence = Sync().FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    return fence;
}

// Waits, on the worker, until the fence has passed.
void WaitFor(GLsync fence)
{
    if (!fence)
        return;
    for (;;) {
        const GLenum status = Sync().ClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
        if (status != GL_TIMEOUT_EXPIRED)
            break;
    }
    Sync().DeleteSync(fence);
}

void DeleteUploaded(TUploadedTexture &uploaded)
{
    if (uploaded.Fence)
        Sync().DeleteSync(static_cast<GLsync>(uploaded.Fence));
    if (uploaded.Texture.Id != 0)
        pglDeleteTextures(1, &uploaded.Texture.Id);
    uploaded = TUploadedTexture();
}

} // namespace

CUploadWorker::CUploadWorker() : GL(std::make_unique<CWorkerGL>()), Poster(std::make_unique<TUiThreadPoster>()) {}

CUploadWorker::~CUploadWorker() { Stop(); }

bool CUploadWorker::Start()
{
    if (GL->Running())
        return true;
    if (!GLEntryPointsReady() || !Sync().Ready()) {
        FError = "the GL context has no fences (GL 3.2)";
        return false;
    }
    if (!GL->Start()) {
        FError = GL->Error();
        return false;
    }
    FError.clear();
    Poster = std::make_unique<TUiThreadPoster>();
    Newest = 0;
    return true;
}

bool CUploadWorker::Running() const { return GL->Running(); }

const std::string &CUploadWorker::Error() const { return FError; }

void CUploadWorker::Begin(uint64_t Job)
{
    Newest = Job;
    GL->Post([this, Job] {
        if (Newest == Job && Builder.Begun()) {
            Builder.Abort();
            glFlush();
        }
    });
}

bool CUploadWorker::PutBand(uint64_t Job, std::shared_ptr<TIntakeBand> Band, std::function<void()> Taken)
{
    return GL->Post([this, Job, band = std::move(Band), taken = std::move(Taken)] {
        if (Job == Newest)
            Upload(*band);
        taken();
    });
}

void CUploadWorker::Upload(const TIntakeBand &Band)
{
    if (Band.First && !Builder.Begin(Band.Width, Band.Height, Band.Format, Band.Srgb))
        return;
    if (Band.First || Band.Cutout.Count > 0)
        Cutout = Band.Cutout;
    for (const TIntakeBand::TLevelRows &rows : Band.Levels)
        Builder.PutRows(rows.Level, rows.FirstRow, rows.Rows, rows.Pixels.data());
}

void CUploadWorker::Finish(uint64_t Job, std::function<void(TUploadedTexture &Uploaded)> Done)
{
    GL->Post([this, Job, done = std::move(Done)] {
        if (Job != Newest)
            return;
        TUploadedTexture uploaded;
        uploaded.Job = Job;
        uploaded.Cutout = Cutout;
        if (Builder.Begun()) {
            uploaded.Fence = FenceNow();
            uploaded.Texture = Builder.Detach();
        }
        {
            const std::lock_guard<std::mutex> lock(Lock);
            Handed.push_back(uploaded);
        }
        const bool posted = Poster->Post([this, done, uploaded] {
            {
                const std::lock_guard<std::mutex> lock(Lock);
                const auto found = std::find_if(Handed.begin(), Handed.end(),
                                                [&](const TUploadedTexture &t) { return t.Job == uploaded.Job; });
                if (found == Handed.end())
                    return;
                Handed.erase(found);
            }
            TUploadedTexture collected = uploaded;
            done(collected);
        });
        if (!posted) {
            const std::lock_guard<std::mutex> lock(Lock);
            Handed.pop_back();
            TUploadedTexture dropped = uploaded;
            DeleteUploaded(dropped);
        }
    });
}

bool CUploadWorker::Release(uint32_t Id)
{
    if (Id == 0)
        return true;
    if (!GL->Running() || !Sync().Ready())
        return false;
    // A texture still bound to a unit of the window's context would live on
    // there, and be freed on the window's thread when the unit is given
    // another.
    GLint units = 0, active = GL_TEXTURE0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (GLint unit = 0; unit < std::min<GLint>(units, 32); ++unit) {
        GLint bound = 0;
        Sync().ActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        if (GLuint(bound) == Id)
            pglBindTexture(GL_TEXTURE_2D, 0);
    }
    Sync().ActiveTexture(GLenum(active));
    // The window's sampler views of the texture hold its memory as well, and
    // one left behind would be freed at one of the window's next frames: a
    // change of the base level lets this context's views go now (they cost
    // nothing to drop), so that the memory goes with the texture, there.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    pglBindTexture(GL_TEXTURE_2D, Id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    pglBindTexture(GL_TEXTURE_2D, GLuint(bound));
    GLsync fence = FenceNow();
    if (!GL->Post([fence, Id] {
            WaitFor(fence);
            pglDeleteTextures(1, &Id);
            glFlush();
        })) {
        Sync().DeleteSync(fence);
        return false;
    }
    return true;
}

void CUploadWorker::Stop()
{
    if (GL->Running()) {
        Newest = UINT64_MAX;
        GL->Post([this] {
            Builder.Abort();
            const std::lock_guard<std::mutex> lock(Lock);
            for (TUploadedTexture &uploaded : Handed)
                DeleteUploaded(uploaded);
            Handed.clear();
            glFinish();
        });
    }
    GL->Stop();
    Poster->Close();
}

bool CUploadWorker::Passed(void *Fence)
{
    if (!Fence || !Sync().Ready())
        return true;
    const GLenum status = Sync().ClientWaitSync(static_cast<GLsync>(Fence), 0, 0);
    return status != GL_TIMEOUT_EXPIRED;
}

void CUploadWorker::DeleteFence(void *Fence)
{
    if (Fence && Sync().Ready())
        Sync().DeleteSync(static_cast<GLsync>(Fence));
}

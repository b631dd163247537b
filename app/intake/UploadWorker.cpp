// The upload worker: storage, bands and the fence on a GL worker thread, the texture handed over by
// name; releases fenced by the window and done on the worker.
#include "app/intake/UploadWorker.h"

#include <GL/gl.h>
#include <algorithm>
#include <future>
#include <mutex>

#include "app/intake/PictureUpload.h"
#include "gl/EntryPoints.h"
#include "image/StoredBlocks.h"
#include "texture/CompressedUpload.h"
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

// What the worker's tasks for one feed work on. Only the worker touches
// Builder, Cutout and Stored; Handed is shared with the user-interface
// thread under Lock.
struct CUploadWorker::TLane : std::enable_shared_from_this<TLane> {
    std::atomic<uint64_t> Newest{0};
    CTextureBuilder Builder;
    TCutoutLevels Cutout;
    // A texture of blocks as stored, made in place of Builder's.
    TBuiltTexture Stored;
    // Textures given up and posted to the window, not yet collected there.
    std::mutex Lock;
    std::vector<TUploadedTexture> Handed;
    TUiThreadPoster Poster;
    std::function<void(TIntakeBand &Band)> Unuploaded;

    void Upload(const TIntakeBand &Band)
    {
        if (Band.First && Stored.Id != 0)
            DropBuilt();
        PutBandInto(Builder, Cutout, Band);
    }

    // Drops the texture under way, banded or of blocks.
    void DropBuilt()
    {
        if (!Builder.Begun() && Stored.Id == 0)
            return;
        Builder.Abort();
        if (Stored.Id != 0)
            pglDeleteTextures(1, &Stored.Id);
        Stored = TBuiltTexture();
        glFlush();
    }
};

CUploadWorker::CUploadWorker() = default;

CUploadWorker::~CUploadWorker() { Stop(); }

bool CUploadWorker::Current(std::shared_ptr<CWorkerGL> &Gl, std::shared_ptr<TLane> &L) const
{
    const std::lock_guard<std::mutex> lock(Use);
    Gl = GL;
    L = Lane;
    return Gl && L;
}

bool CUploadWorker::Start()
{
    if (Running())
        return true;
    Stop();
    if (!GLEntryPointsReady() || !Sync().Ready()) {
        FError = "the GL context has no fences (GL 3.2)";
        return false;
    }
    std::shared_ptr<CWorkerGL> gl = CWorkerGL::Shared(FError);
    if (!gl)
        return false;
    FError.clear();
    auto lane = std::make_shared<TLane>();
    lane->Unuploaded = Unuploaded;
    const std::lock_guard<std::mutex> lock(Use);
    GL = std::move(gl);
    Lane = std::move(lane);
    return true;
}

bool CUploadWorker::Running() const
{
    const std::lock_guard<std::mutex> lock(Use);
    return GL && GL->Running();
}

const std::string &CUploadWorker::Error() const
{
    const std::lock_guard<std::mutex> lock(Use);
    return GL && GL->Failed() ? GL->Error() : FError;
}

void CUploadWorker::Begin(uint64_t Job)
{
    std::shared_ptr<CWorkerGL> gl;
    std::shared_ptr<TLane> lane;
    if (!Current(gl, lane))
        return;
    lane->Newest = Job;
    gl->Post([gl = gl.get(), lane, Job] {
        if (lane->Newest == Job && gl->Ready())
            lane->DropBuilt();
    });
}

bool CUploadWorker::PutBlocks(uint64_t Job, std::shared_ptr<const TStoredBlocks> Blocks, TPixelFormat Format,
                              bool Srgb)
{
    if (!Blocks)
        return false;
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> put = answer->get_future();
    const bool posted = PostToLane([answer, Job, blocks = std::move(Blocks), Format, Srgb](CWorkerGL &gl,
                                                                                         TLane &lane) {
        bool done = false;
        if (Job == lane.Newest && gl.Ready()) {
            lane.DropBuilt();
            GLuint id = 0;
            pglGenTextures(1, &id);
            if (id != 0 && UploadStoredBlocks(id, *blocks, Srgb)) {
                done = true;
                lane.Stored = TBuiltTexture{id, blocks->Width, blocks->Height, Format};
            } else if (id != 0) {
                pglDeleteTextures(1, &id);
            }
        }
        answer->set_value(done);
    });
    return posted && put.get();
}

bool CUploadWorker::PutBand(uint64_t Job, std::shared_ptr<TIntakeBand> Band, std::function<void()> Taken)
{
    return PostToLane([Job, band = std::move(Band), taken = std::move(Taken)](CWorkerGL &gl, TLane &lane) {
        if (Job != lane.Newest) {
            taken();
        } else if (gl.Ready()) {
            lane.Upload(*band);
            taken();
        } else {
            // No context on the worker: the window uploads the band
            // itself, as where no worker is made, and is taken there.
            const bool posted = lane.Poster.Post([lane = lane.shared_from_this(), Job, band, taken] {
                if (Job == lane->Newest && lane->Unuploaded)
                    lane->Unuploaded(*band);
                taken();
            });
            if (!posted)
                taken();
        }
    });
}

bool CUploadWorker::PostToLane(std::function<void(CWorkerGL &Gl, TLane &Lane)> Task)
{
    // Posted with the worker held here: a sender's thread never owns it,
    // so that it always ends on the user-interface thread, with Stop.
    const std::lock_guard<std::mutex> lock(Use);
    if (!GL || !Lane)
        return false;
    return GL->Post([gl = GL.get(), lane = Lane, task = std::move(Task)] { task(*gl, *lane); });
}

void CUploadWorker::Finish(uint64_t Job, std::function<void(TUploadedTexture &Uploaded)> Done)
{
    std::shared_ptr<CWorkerGL> gl;
    std::shared_ptr<TLane> lane;
    if (!Current(gl, lane))
        return;
    gl->Post([gl = gl.get(), lane, Job, done = std::move(Done)] {
        if (Job != lane->Newest)
            return;
        TUploadedTexture uploaded;
        uploaded.Job = Job;
        uploaded.Cutout = lane->Cutout;
        uploaded.WorkerFailed = !gl->Ready();
        if (lane->Stored.Id != 0) {
            uploaded.Fence = FenceNow();
            uploaded.Texture = lane->Stored;
            uploaded.Cutout = TCutoutLevels();
            lane->Stored = TBuiltTexture();
        } else if (lane->Builder.Begun()) {
            uploaded.Fence = FenceNow();
            uploaded.Texture = lane->Builder.Detach();
        }
        {
            const std::lock_guard<std::mutex> lock(lane->Lock);
            lane->Handed.push_back(uploaded);
        }
        // Collected on the user-interface thread; what Stop finds not
        // collected, it deletes.
        const bool posted = lane->Poster.Post([lane, done, uploaded] {
            {
                const std::lock_guard<std::mutex> lock(lane->Lock);
                const auto found = std::find_if(lane->Handed.begin(), lane->Handed.end(),
                                                [&](const TUploadedTexture &t) { return t.Job == uploaded.Job; });
                if (found == lane->Handed.end())
                    return;
                lane->Handed.erase(found);
            }
            TUploadedTexture collected = uploaded;
            done(collected);
        });
        if (!posted) {
            const std::lock_guard<std::mutex> lock(lane->Lock);
            lane->Handed.pop_back();
            TUploadedTexture dropped = uploaded;
            DeleteUploaded(dropped);
        }
    });
}

bool CUploadWorker::Release(uint32_t Id)
{
    if (Id == 0)
        return true;
    std::shared_ptr<CWorkerGL> gl;
    std::shared_ptr<TLane> lane;
    if (!Current(gl, lane) || !gl->Ready() || !Sync().Ready())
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
    if (!gl->Post([fence, Id] {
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
    std::shared_ptr<CWorkerGL> gl;
    std::shared_ptr<TLane> lane;
    {
        const std::lock_guard<std::mutex> lock(Use);
        gl = std::move(GL);
        lane = std::move(Lane);
    }
    if (!gl || !lane)
        return;
    lane->Newest = UINT64_MAX;
    // Nothing more is handed over; what was handed and not collected is
    // deleted on the worker, after the tasks before.
    lane->Poster.Close();
    gl->Post([gl = gl.get(), lane] {
        if (!gl->Ready())
            return;
        lane->DropBuilt();
        const std::lock_guard<std::mutex> lock(lane->Lock);
        for (TUploadedTexture &uploaded : lane->Handed)
            DeleteUploaded(uploaded);
        lane->Handed.clear();
        glFlush();
    });
    if (gl->Failed())
        FError = gl->Error();
    // The last user's leaving ends the worker, after its tasks.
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

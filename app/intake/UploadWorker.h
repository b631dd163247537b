// CUploadWorker: a picture's bands uploaded into a new texture on the window's GL worker, fenced
// and handed to the window by name, and the window's old textures deleted there as well.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/intake/BandSender.h"
#include "texture/TextureBuilder.h"

class CWorkerGL;

// What the worker built for a picture: the texture (Id 0 when none could be
// made), the cut-out thresholds its bands brought, and the fence set after
// its last upload, which the window waits for before it samples the texture.
struct TUploadedTexture {
    uint64_t Job = 0;
    TBuiltTexture Texture;
    TCutoutLevels Cutout;
    void *Fence = nullptr;
    // The worker's context could not be made: nothing was uploaded, and the
    // picture is to go the way without a worker.
    bool WorkerFailed = false;
};

// Keeps every GL call that can take long off the window's thread: the new
// texture's storage is made, its bands uploaded and its fence set on a
// worker with a context of its own that shares the window's textures, and
// the textures the window gives up are deleted there, after a fence of the
// window's. The window's side is a few calls that never wait. One GL worker
// serves every feed of a window (CWorkerGL::Shared), each feed through a
// CUploadWorker of its own, which keeps that feed's texture under way.
// Start, Begin, Finish, Release and Stop on the user-interface thread, with
// the window's context current; PutBand from any thread.
class CUploadWorker {
public:
    CUploadWorker();
    // Stops the worker.
    ~CUploadWorker();
    CUploadWorker(const CUploadWorker &) = delete;
    CUploadWorker &operator=(const CUploadWorker &) = delete;

    // Joins the worker of the current context's share group, started now
    // when there is none (its context is made on the worker, so this does
    // not wait for it). False, with the reason in Error(), when that cannot
    // be: the caller uploads on its own thread then. A worker whose context
    // turns out not to be made hands back TUploadedTexture::WorkerFailed
    // for what was sent to it meanwhile, and Error() says why.
    bool Start();
    bool Running() const;
    const std::string &Error() const;

    // A new picture, Job (larger than any before): from now on only its
    // bands are uploaded, and a texture begun for an earlier one is deleted.
    void Begin(uint64_t Job);
    // Uploads a band of Job (a first band begins its texture again); Taken
    // runs on the worker once the band is in or dropped. False, with Taken
    // not run, when the worker does not run. When the worker's context
    // could not be made, the band goes to Unuploaded on the user-interface
    // thread instead.
    bool PutBand(uint64_t Job, std::shared_ptr<TIntakeBand> Band, std::function<void()> Taken);
    // Puts a GPU texture file's blocks as stored (a full chain) into a new
    // texture for Job, in place of bands, as the format's sRGB kind with
    // Srgb; Format is how the picture decodes (the texture's alpha and
    // depth for the window). Waits for the worker and answers whether they went in (false
    // when the driver does not take the format, or the worker is not up).
    // From any thread but the user-interface thread's.
    bool PutBlocks(uint64_t Job, std::shared_ptr<const TStoredBlocks> Blocks, TPixelFormat Format, bool Srgb);
    // Takes the bands the worker could not upload, for the window to upload
    // them itself (set before Start).
    void SetUnuploaded(std::function<void(TIntakeBand &Band)> Value) { Unuploaded = std::move(Value); }
    // After Job's last band: the texture is fenced and given up, and Done
    // runs on the user-interface thread with it, which then owns the
    // texture and the fence. Done never runs when a newer Begin or Stop
    // comes first; the texture is deleted on the worker then.
    void Finish(uint64_t Job, std::function<void(TUploadedTexture &Uploaded)> Done);
    // Deletes the texture Id on the worker once the window's work issued so
    // far is done, after unbinding it from the window's texture units (the
    // window must not use it any more). False when the worker's context is
    // not known to be up: the caller deletes it.
    bool Release(uint32_t Id);
    // Leaves the worker without waiting for it (which ends with its last
    // user, after running what was posted): what this feed was building or
    // had not yet collected is deleted there, and nothing is handed over
    // any more.
    void Stop();

    // Whether Fence has passed, without waiting (true for none). With the
    // window's context current.
    static bool Passed(void *Fence);
    static void DeleteFence(void *Fence);

private:
    struct TLane;
    // The worker and the lane, as the user-interface thread finds them.
    bool Current(std::shared_ptr<CWorkerGL> &Gl, std::shared_ptr<TLane> &Lane) const;
    // Posts Task for the lane from any thread; false when the worker does
    // not run.
    bool PostToLane(std::function<void(CWorkerGL &Gl, TLane &Lane)> Task);

    // Guards GL and Lane, which Stop drops while other threads send.
    mutable std::mutex Use;
    std::shared_ptr<CWorkerGL> GL;
    // This feed's part of the worker: shared with the tasks that use it, so
    // that the feed can leave (Stop) without waiting for them.
    std::shared_ptr<TLane> Lane;
    std::string FError;
    std::function<void(TIntakeBand &Band)> Unuploaded;
};

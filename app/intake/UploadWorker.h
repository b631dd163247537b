// CUploadWorker: a picture's bands uploaded into a new texture on a GL worker of its own, fenced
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
class TUiThreadPoster;

// What the worker built for a picture: the texture (Id 0 when none could be
// made), the cut-out thresholds its bands brought, and the fence set after
// its last upload, which the window waits for before it samples the texture.
struct TUploadedTexture {
    uint64_t Job = 0;
    TBuiltTexture Texture;
    TCutoutLevels Cutout;
    void *Fence = nullptr;
};

// Keeps every GL call that can take long off the window's thread: the new
// texture's storage is made, its bands uploaded and its fence set on a
// worker with a context of its own that shares the window's textures, and
// the textures the window gives up are deleted there, after a fence of the
// window's. The window's side is a few calls that never wait. Start, Begin,
// Finish, Release and Stop on the user-interface thread, with the window's
// context current; PutBand from any thread.
class CUploadWorker {
public:
    CUploadWorker();
    // Stops the worker.
    ~CUploadWorker();
    CUploadWorker(const CUploadWorker &) = delete;
    CUploadWorker &operator=(const CUploadWorker &) = delete;

    // Starts the worker, its context sharing the current one. False, with
    // the reason in Error(), when that cannot be: the caller uploads on its
    // own thread then.
    bool Start();
    bool Running() const;
    const std::string &Error() const;

    // A new picture, Job (larger than any before): from now on only its
    // bands are uploaded, and a texture begun for an earlier one is deleted.
    void Begin(uint64_t Job);
    // Uploads a band of Job (a first band begins its texture again); Taken
    // runs on the worker once the band is in or dropped. False, with Taken
    // not run, when the worker does not run.
    bool PutBand(uint64_t Job, std::shared_ptr<TIntakeBand> Band, std::function<void()> Taken);
    // After Job's last band: the texture is fenced and given up, and Done
    // runs on the user-interface thread with it, which then owns the
    // texture and the fence. Done never runs when a newer Begin or Stop
    // comes first; the texture is deleted on the worker then.
    void Finish(uint64_t Job, std::function<void(TUploadedTexture &Uploaded)> Done);
    // Deletes the texture Id on the worker once the window's work issued so
    // far is done, after unbinding it from the window's texture units (the
    // window must not use it any more). False when the worker does not run:
    // the caller deletes it.
    bool Release(uint32_t Id);
    // Runs what was posted (releases included), deletes what was being
    // built or not yet collected, and ends the worker.
    void Stop();

    // Whether Fence has passed, without waiting (true for none). With the
    // window's context current.
    static bool Passed(void *Fence);
    static void DeleteFence(void *Fence);

private:
    void Upload(const TIntakeBand &Band);

    std::unique_ptr<CWorkerGL> GL;
    std::unique_ptr<TUiThreadPoster> Poster;
    std::atomic<uint64_t> Newest{0};
    // On the worker only.
    CTextureBuilder Builder;
    TCutoutLevels Cutout;
    // Textures given up and posted to the window, not yet collected there:
    // Stop deletes them.
    std::mutex Lock;
    std::vector<TUploadedTexture> Handed;
    std::string FError;
};

// A texture made again from its own level 0 when the choice between sRGB and plain filtering
// changes, so that the picture shown follows the choice without being read again; a large one
// has its levels built on a thread of their own and uploaded in short steps.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CTexture;
class TUiThreadPoster;

// Whether Texture is kept the way the current choice of sRGB filtering
// (SrgbFiltering) makes a texture of its format: an sRGB texture with levels
// averaged in light, or plain values (always, for a slot of values). True
// for an empty texture.
bool TextureFollowsSrgbChoice(const CTexture &Texture);

// Makes Texture again from its level 0, as an upload of the same pixels
// would make it now: its levels built the chosen way, its revision new.
// Leaves it as it was when it already follows the choice, is empty, or its
// pixels cannot be read back or held. A texture that holds a file's blocks
// as stored keeps them and its levels: they go in again in the chosen kind
// (see MakeStoredKind). Needs the owning context current.
// Takes as long as an upload of the picture, on the calling thread.
bool RemakeForSrgbChoice(CTexture &Texture);

// Textures larger than this many texels are remade by CColourRemake off
// the calling thread; smaller ones take less than a frame or two at once.
constexpr uint64_t RemakeAtOnceTexels = uint64_t(1024) * 1024;

// Remakes the window's textures for the sRGB choice without holding its
// thread: level 0 is read back at once (a copy), the smaller levels are
// built on a thread of the remake's own, and the whole chain is uploaded
// between frames a few megabytes at a time into a texture of its own, which
// takes the old one's place once complete. Until then the old texture
// shows. A texture whose pixels change meanwhile (a new picture, a swap of
// versions) is looked at again when its remake comes back. Make, use and
// destroy it on the user-interface thread.
class CColourRemake {
public:
    // MakeCurrent makes the textures' context current (false when it
    // cannot); Remade runs after a texture has taken its new levels.
    CColourRemake(std::function<bool()> MakeCurrent, std::function<void()> Remade = nullptr);
    ~CColourRemake();
    CColourRemake(const CColourRemake &) = delete;
    CColourRemake &operator=(const CColourRemake &) = delete;

    // Makes Texture follow the current choice: at once when it is small
    // (RemakeForSrgbChoice), otherwise as above. A remake of the same
    // texture under way gives way to this one. The texture must outlive the
    // remake or Stop.
    void Remake(CTexture &Texture);
    // Whether a remake is under way.
    bool Busy() const;
    // Drops every remake under way, with the owning context current (what
    // was being built is deleted in it), and waits for the threads.
    void Stop();

private:
    struct TJob;
    void Step(const std::shared_ptr<TJob> &Job);
    void Drop(const std::shared_ptr<TJob> &Job);

    std::function<bool()> MakeCurrent;
    std::function<void()> Remade;
    // Under way, and dropped ones whose thread has not been joined yet.
    std::vector<std::shared_ptr<TJob>> Jobs;
    std::unique_ptr<TUiThreadPoster> Poster;
};

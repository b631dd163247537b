// Opening a GPU texture file against the same texture as PNG, in one run.
//
// Open/BC7Dds/<size>: an 8192 x 8192 BC7 DDS with its full mip chain read
// and decoded whole, as the command line's tools do (the file's bytes, the
// reader, every block of every level to RGBA8, and the blocks kept as
// stored for the upload). Open/Png/<size>: the same texture (level 0 as decoded from
// the DDS) as an RGBA PNG through the same step. The wall clock is what a
// user waits for before the upload begins; the two run back to back in one
// process, so that a loaded machine weighs on both about alike.
//
// Send/BC7Dds/...: the same file the window's way, on to the texture's
// taker: Taken, where the driver takes BC7 as stored (the blocks handed
// over, level 0 decoded for the scores and the thumbnail); Declined, where
// it does not (the decoded picture sent in bands with the file's own
// levels, the bands dropped here). Each reports the peak of resident memory
// it added and the processor time of all its threads, which a loaded
// machine disturbs less than the wall clock.
//
// Upload/...: what follows on a GL context, each into a new texture and
// finished (glFinish): the DDS's blocks as stored (AsStored), the same
// file's decoded texels with its own levels (Decoded, where the driver
// lacks BPTC), and the PNG's texels with the chain built from them. The
// label gives the bytes the texture holds.
#include <benchmark/benchmark.h>

#include <atomic>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/intake/BandSender.h"
#include "app/intake/FileSource.h"
#include "app/intake/ImageIntake.h"
#include "image/DdsPicture.h"
#include "image/PixelImage.h"
#include "gl/EntryPoints.h"
#include "image/LinearLight.h"
#include "image/StoredBlocks.h"
#include "platform/ImageFile.h"
#include "platform/OffscreenGL.h"
#include "support/ProcessMemory.h"
#include "support/ProcessorTime.h"
#include "texture/CompressedUpload.h"
#include "texture/StoredLevels.h"
#include "texture/Texture.h"

namespace {

constexpr uint32_t Side = 8192;

// A BC7 mode 6 block whose endpoints follow the block's place (a smooth
// picture) and whose indices vary a little (grain), like a real texture's.
void PutBlock(uint8_t *Block, uint32_t Bx, uint32_t By, uint32_t Blocks, uint32_t Seed)
{
    uint64_t lo = 0, hi = 0;
    int pos = 0;
    const auto put = [&](uint64_t value, int count) {
        for (int i = 0; i < count; ++i, ++pos)
            if ((value >> i) & 1) {
                if (pos < 64)
                    lo |= uint64_t(1) << pos;
                else
                    hi |= uint64_t(1) << (pos - 64);
            }
    };
    const uint32_t u = Bx * 127 / Blocks, v = By * 127 / Blocks;
    put(1 << 6, 7);
    for (uint32_t value : {u, 127 - u, v, 127 - v, (u + v) / 2, 64u, 127u, 127u})
        put(value, 7);
    put(Seed & 1, 1);
    put((Seed >> 1) & 1, 1);
    for (int i = 0; i < 16; ++i) {
        Seed = Seed * 1664525u + 1013904223u;
        put(Seed >> 28, i == 0 ? 3 : 4);
    }
    for (int i = 0; i < 8; ++i) {
        Block[i] = uint8_t(lo >> (8 * i));
        Block[8 + i] = uint8_t(hi >> (8 * i));
    }
}

std::vector<uint8_t> MakeBc7Dds()
{
    uint32_t levels = 1;
    for (uint32_t s = Side; s > 1; s >>= 1)
        ++levels;
    std::vector<uint8_t> file(148, 0);
    const auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[at + size_t(i)] = uint8_t(value >> (8 * i));
    };
    std::memcpy(file.data(), "DDS ", 4);
    put32(4, 124);
    put32(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000);
    put32(12, Side);
    put32(16, Side);
    put32(28, levels);
    put32(76, 32);
    put32(80, 0x4);
    std::memcpy(file.data() + 84, "DX10", 4);
    put32(108, 0x401008);
    put32(128, 98); // BC7_UNORM
    put32(132, 3);  // 2D
    put32(140, 1);
    uint32_t seed = 12345;
    for (uint32_t level = 0; level < levels; ++level) {
        const uint32_t side = std::max<uint32_t>(1, Side >> level), blocks = (side + 3) / 4;
        const size_t at = file.size();
        file.resize(at + size_t(blocks) * blocks * 16);
        for (uint32_t by = 0; by < blocks; ++by)
            for (uint32_t bx = 0; bx < blocks; ++bx)
                PutBlock(file.data() + at + (size_t(by) * blocks + bx) * 16, bx, by, blocks, seed++);
    }
    return file;
}

struct TFiles {
    std::string Dds, Png;
    std::string Error;
    ~TFiles()
    {
        std::remove(Dds.c_str());
        std::remove(Png.c_str());
    }
};

const TFiles &Files()
{
    static TFiles files = [] {
        TFiles made;
        const std::string stem = "/tmp/tessellon-bench-gputexture-" + std::to_string(getpid());
        made.Dds = stem + ".dds";
        made.Png = stem + ".png";
        const std::vector<uint8_t> dds = MakeBc7Dds();
        std::ofstream(made.Dds, std::ios::binary).write(reinterpret_cast<const char *>(dds.data()), std::streamsize(dds.size()));
        CDdsPicture reader;
        TPixelImage image;
        if (reader.Open(dds.data(), dds.size(), "dds") != CPictureDecoder::dsOk ||
            !image.Allocate(reader.Width(), reader.Height(), reader.Format()) ||
            reader.Decode(image) != CPictureDecoder::dsOk ||
            !SavePngRGBA(made.Png.c_str(), int(Side), int(Side), image.Data()))
            made.Error = "cannot write the benchmark's files";
        return made;
    }();
    return files;
}

void Open(benchmark::State &State, bool Dds)
{
    const TFiles &files = Files();
    if (!files.Error.empty()) {
        State.SkipWithError(files.Error.c_str());
        return;
    }
    for (auto _ : State) {
        const std::atomic<bool> cancel{false};
        TIntakeResult result =
            CImageIntake::Decode(FileSource(Dds ? files.Dds : files.Png, cancel), int(Side), cancel);
        if (result.Status != isOk) {
            State.SkipWithError("the file did not decode");
            return;
        }
        benchmark::DoNotOptimize(result.Image.Data());
    }
    State.SetLabel(Dds ? "BC7 + file mipmaps" : "RGBA8 PNG");
}

void Bc7Dds(benchmark::State &State) { Open(State, true); }
void Png(benchmark::State &State) { Open(State, false); }

void Send(benchmark::State &State, bool Taken)
{
    const TFiles &files = Files();
    if (!files.Error.empty()) {
        State.SkipWithError(files.Error.c_str());
        return;
    }
    double added = 0, processor = 0;
    for (auto _ : State) {
        const double started = ProcessSeconds();
        const double before = MemoryMB("VmRSS:");
        const bool peakReset = ResetPeakMemory();
        const std::atomic<bool> cancel{false};
        const auto bands = [&](uint32_t width, uint32_t height, TPixelFormat format) {
            return std::make_unique<CBandSender>(
                width, height, format, cancel,
                [](std::shared_ptr<TIntakeBand>, std::function<void()> taken) {
                    taken();
                    return true;
                },
                false, [Taken](std::shared_ptr<const TStoredBlocks>, TPixelFormat, bool) { return Taken; });
        };
        const TIntakeResult result =
            CImageIntake::DecodeBands(FileSource(files.Dds, cancel), int(Side), cancel, nullptr, bands);
        if (result.Status != isOk || !result.Banded) {
            State.SkipWithError("the file was not sent");
            return;
        }
        if (peakReset)
            added = std::max(added, MemoryMB("VmHWM:") - before);
        processor += ProcessSeconds() - started;
    }
    State.counters["peak_added_MB"] = added;
    State.counters["processor_ms"] = 1e3 * processor / double(State.iterations());
    State.SetLabel(Taken ? "blocks taken as stored" : "blocks declined: bands with the file's levels");
}

void SendTaken(benchmark::State &State) { Send(State, true); }
void SendDeclined(benchmark::State &State) { Send(State, false); }

// Kept for the whole run and never torn down, so that nothing runs after
// the toolkit has gone; false without a context.
bool NeedContext()
{
    static TOffscreenGLContext *context = [] {
        auto *c = new TOffscreenGLContext;
        if (c->Create() && c->MakeCurrent())
            InitGLEntryPoints();
        return c;
    }();
    return context->MakeCurrent() && GLEntryPointsReady();
}

// A file opened once for the upload benchmarks.
const TIntakeResult &Opened(bool Dds)
{
    static TIntakeResult results[2];
    TIntakeResult &result = results[Dds];
    if (result.Status != isOk && Files().Error.empty()) {
        const std::atomic<bool> cancel{false};
        result = CImageIntake::Decode(FileSource(Dds ? Files().Dds : Files().Png, cancel), int(Side), cancel);
    }
    return result;
}

enum TUpload { uAsStored, uDecoded, uPng };

void Upload(benchmark::State &State, TUpload Way)
{
    SetSrgbFiltering(true);
    const TIntakeResult &result = Opened(Way != uPng);
    if (result.Status != isOk || !NeedContext()) {
        State.SkipWithError("no file or no GL context");
        return;
    }
    if (Way == uAsStored && (!result.Blocks || StoredBlocksFormat(bfBc7, true) == 0)) {
        State.SkipWithError("the driver takes no BC7 as stored");
        return;
    }
    uint64_t bytes = 0;
    for (auto _ : State) {
        CTexture texture;
        if (Way == uAsStored) {
            GLuint id = 0;
            pglGenTextures(1, &id);
            if (!UploadStoredBlocks(id, *result.Blocks, true)) {
                State.SkipWithError("the blocks were not taken");
                return;
            }
            glFinish();
            pglDeleteTextures(1, &id);
            bytes = 0;
            for (const std::vector<uint8_t> &level : result.Blocks->Levels)
                bytes += level.size();
            continue;
        }
        texture.UploadImage(result.Image);
        if (Way == uDecoded)
            PutStoredLevels(texture, result.FileLevels);
        glFinish();
        texture.Release();
        bytes = uint64_t(result.Image.Bytes()) * 4 / 3;
    }
    State.SetLabel(std::to_string(bytes >> 20) + " MiB in GL");
}

void UploadAsStored(benchmark::State &State) { Upload(State, uAsStored); }
void UploadDecoded(benchmark::State &State) { Upload(State, uDecoded); }
void UploadPng(benchmark::State &State) { Upload(State, uPng); }

} // namespace

BENCHMARK(Bc7Dds)->Name("Open/BC7Dds/8192")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Png)->Name("Open/Png/8192")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(SendTaken)->Name("Send/BC7Dds/Taken/8192")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(SendDeclined)->Name("Send/BC7Dds/Declined/8192")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(UploadAsStored)->Name("Upload/BC7Dds/AsStored/8192")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(UploadDecoded)->Name("Upload/BC7Dds/Decoded/8192")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(UploadPng)->Name("Upload/Png/8192")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

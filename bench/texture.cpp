// Cost of CTexture::UploadBitmap next to the GL upload it ends in: the ratio
// is what reading the bitmap, converting its pixels and building the
// thumbnail add on top of gluBuild2DMipmaps of the same image.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gl/EntryPoints.h"
#include "toolkit/Bitmap.h"
#include "platform/OffscreenGL.h"
#include "platform/PageMemory.h"
#include "texture/Texture.h"

namespace {

void NeedContext()
{
    // Made once and kept for the whole run; never torn down, so nothing runs
    // after the toolkit has gone.
    static TOffscreenGLContext *context = [] {
        auto *c = new TOffscreenGLContext;
        if (!c->Create() || !c->MakeCurrent()) {
            std::fprintf(stderr, "no GL context\n");
            std::exit(1);
        }
        InitGLEntryPoints();
        if (!GLEntryPointsReady()) {
            std::fprintf(stderr, "GL entry points missing\n");
            std::exit(1);
        }
        return c;
    }();
    context->MakeCurrent();
}

std::vector<uint8_t> PatternRGBA(int size)
{
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    uint32_t state = 12345;
    for (auto &b : rgba) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    return rgba;
}

std::vector<uint8_t> ToRGB(const std::vector<uint8_t> &rgba)
{
    std::vector<uint8_t> rgb(rgba.size() / 4 * 3);
    for (size_t i = 0, o = 0; i < rgba.size(); i += 4, o += 3) {
        rgb[o] = rgba[i];
        rgb[o + 1] = rgba[i + 1];
        rgb[o + 2] = rgba[i + 2];
    }
    return rgb;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The whole UploadBitmap of an opaque bitmap, as a paste does it.
void BM_UploadBitmap(benchmark::State &state)
{
    NeedContext();
    const int size = int(state.range(0));
    TBitmap bitmap;
    if (!bitmap.LoadFromRows(size, size, PatternRGBA(size).data(), size * 4, TPixelOrder::RGBA)) {
        state.SkipWithError("the bitmap could not be made");
        return;
    }
    CTexture texture;
    for (auto _ : state) {
        if (!texture.UploadBitmap(&bitmap, -1)) {
            state.SkipWithError("the upload failed");
            break;
        }
        glFinish();
    }
    texture.Release();
    state.SetBytesProcessed(int64_t(state.iterations()) * size * size * 4);
}

// What UploadPixels does for a bitmap, without the thumbnail.
void GLUpload(GLuint id, int size, const uint8_t *rgb)
{
    pglBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, size, size, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glFinish();
}

// The GL upload alone: gluBuild2DMipmaps of an RGB array already prepared.
void BM_GLUploadOnly(benchmark::State &state)
{
    NeedContext();
    const int size = int(state.range(0));
    const std::vector<uint8_t> rgb = ToRGB(PatternRGBA(size));
    GLuint id = 0;
    pglGenTextures(1, &id);
    for (auto _ : state)
        GLUpload(id, size, rgb.data());
    pglDeleteTextures(1, &id);
    state.SetBytesProcessed(int64_t(state.iterations()) * size * size * 4);
}

// The same with the array in the kind of memory UploadBitmap converts into
// (huge-page backed where the system offers it), which GLU reads faster.
void BM_GLUploadOnlyLargePages(benchmark::State &state)
{
    NeedContext();
    const int size = int(state.range(0));
    const std::vector<uint8_t> rgb = ToRGB(PatternRGBA(size));
    auto *array = static_cast<uint8_t *>(AllocateLargeBuffer(rgb.size()));
    std::copy(rgb.begin(), rgb.end(), array);
    GLuint id = 0;
    pglGenTextures(1, &id);
    for (auto _ : state)
        GLUpload(id, size, array);
    pglDeleteTextures(1, &id);
    FreeLargeBuffer(array);
    state.SetBytesProcessed(int64_t(state.iterations()) * size * size * 4);
}

// All three, alternating within one iteration so that they see the same
// machine load. ratio: UploadBitmap over the GL upload of an ordinary array;
// ratio_same_memory: over the GL upload of an array in huge-page backed
// memory like the one UploadBitmap fills. That is the cost of reading and
// converting the pixels plus what the GL upload alone does not pay: building
// the thumbnail, and a fresh allocation of the converted array with its first
// page faults on every iteration.
void BM_UploadBitmapOverGLUpload(benchmark::State &state)
{
    NeedContext();
    const int size = int(state.range(0));
    const std::vector<uint8_t> rgba = PatternRGBA(size);
    const std::vector<uint8_t> rgb = ToRGB(rgba);
    auto *large = static_cast<uint8_t *>(AllocateLargeBuffer(rgb.size()));
    std::copy(rgb.begin(), rgb.end(), large);
    TBitmap bitmap;
    if (!bitmap.LoadFromRows(size, size, rgba.data(), size * 4, TPixelOrder::RGBA)) {
        state.SkipWithError("the bitmap could not be made");
        return;
    }
    CTexture texture;
    GLuint id = 0;
    pglGenTextures(1, &id);
    double ours = 0, gl = 0, glLarge = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        GLUpload(id, size, rgb.data());
        auto t1 = std::chrono::steady_clock::now();
        GLUpload(id, size, large);
        auto t2 = std::chrono::steady_clock::now();
        const bool uploaded = texture.UploadBitmap(&bitmap, -1);
        glFinish();
        auto t3 = std::chrono::steady_clock::now();
        if (!uploaded) {
            state.SkipWithError("the upload failed");
            break;
        }
        gl += Seconds(t1 - t0);
        glLarge += Seconds(t2 - t1);
        ours += Seconds(t3 - t2);
        state.SetIterationTime(Seconds(t3 - t2));
    }
    texture.Release();
    pglDeleteTextures(1, &id);
    FreeLargeBuffer(large);
    const double n = double(state.iterations());
    state.counters["upload_ms"] = 1000 * ours / n;
    state.counters["gl_only_ms"] = 1000 * gl / n;
    state.counters["gl_only_same_memory_ms"] = 1000 * glLarge / n;
    state.counters["ratio"] = gl > 0 ? ours / gl : 0;
    state.counters["ratio_same_memory"] = glLarge > 0 ? ours / glLarge : 0;
}

} // namespace

BENCHMARK(BM_UploadBitmap)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLUploadOnly)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLUploadOnlyLargePages)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadBitmapOverGLUpload)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->UseManualTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

// Cost of the camera's two per-call workhorses, and proof that neither
// touches the heap: every allocation of this program goes through the
// counting operator new below, and a benchmark whose timed loop allocated
// fails instead of reporting a time.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "math/Camera.h"

namespace {

std::atomic<long> Allocations{0};

void *Allocate(std::size_t size)
{
    Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void *AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    Allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + a - 1) / a * a;
    if (void *p = std::aligned_alloc(a, rounded ? rounded : a))
        return p;
    throw std::bad_alloc();
}

// Allocations made while fn runs the timed loop.
template <typename Fn>
void CountAllocations(benchmark::State &state, Fn &&fn)
{
    const long before = Allocations.load();
    fn();
    const long made = Allocations.load() - before;
    state.counters["allocations"] = static_cast<double>(made);
    if (made != 0)
        state.SkipWithError("the timed loop allocated heap memory");
}

} // namespace

void *operator new(std::size_t size) { return Allocate(size); }
void *operator new[](std::size_t size) { return Allocate(size); }
void *operator new(std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void *operator new[](std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }

namespace {

// The preview's wall camera: a turned perspective camera, as every frame sees it.
CCamera WallCamera()
{
    CCamera camera;
    camera.SetPosition({0, 0, 4, 1});
    camera.Yaw(-0.8726646f);
    camera.SetAspect(1920.0f / 1080.0f);
    return camera;
}

void BM_CameraUpdate(benchmark::State &state)
{
    CCamera camera = WallCamera();
    CountAllocations(state, [&] {
        for (auto _ : state) {
            camera.Update();
            benchmark::DoNotOptimize(camera);
            benchmark::ClobberMemory();
        }
    });
}
BENCHMARK(BM_CameraUpdate);

// What one perspective frame of the preview spends on its camera: build,
// place, turn and fit it, four updates in all.
void BM_PreviewFrameCamera(benchmark::State &state)
{
    float aspect = 1.0f;
    CountAllocations(state, [&] {
        for (auto _ : state) {
            CCamera camera;
            camera.SetPosition({0, 0, 4, 1});
            camera.Yaw(-0.8726646f);
            camera.SetAspect(aspect);
            benchmark::DoNotOptimize(camera);
            aspect = aspect < 3.0f ? aspect + 0.001f : 1.0f;
        }
    });
}
BENCHMARK(BM_PreviewFrameCamera);

void BM_PickRay(benchmark::State &state)
{
    const CCamera camera = WallCamera();
    int x = 0, y = 0;
    CountAllocations(state, [&] {
        for (auto _ : state) {
            CRay ray = camera.PickRay(x, y, 1920, 1080);
            benchmark::DoNotOptimize(ray);
            // Walk the whole window so no pixel is special.
            if (++x == 1920) {
                x = 0;
                y = y + 1 == 1080 ? 0 : y + 1;
            }
        }
    });
}
BENCHMARK(BM_PickRay);

} // namespace

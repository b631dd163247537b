// The PNG row stream: a thread inflates bands into a small ring a few bands ahead of the reader, so
// inflating and unfiltering overlap on two cores while memory stays at a few MB.
#include "image/PngRowStream.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <isa-l/igzip_lib.h>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/PageMemory.h"
#include "image/PngChunks.h"
#include "image/PngUnfilter.h"

namespace {

// Image data below this is inflated on the reading thread: starting a thread
// would cost about what it could save.
constexpr uint64_t ThreadFrom = uint64_t(1) << 20;
// The inflating thread hands over bands of about this many bytes of filtered
// rows and runs at most RingBands bands ahead of the reader: small bands stay
// in the processor's cache from one thread to the other (measured: a tenth
// less processor time than bands of a few MB), and handing one over costs
// little beside inflating it.
constexpr size_t BandBytes = size_t(512) << 10;
constexpr uint32_t RingBands = 6;
// The most bytes inflated between two looks at the cancel and stop flags.
constexpr size_t InflateStep = size_t(512) << 10;

bool IsSet(const std::atomic<bool> *flag) { return flag && flag->load(std::memory_order_relaxed); }

// The zlib stream of the image data, inflated by ISA-L piece by piece as the
// IDAT chunks are reached, with the stream's checksum checked at its end.
class TInflater {
public:
    TInflater(const uint8_t *data, size_t size) : Chunks(data, size)
    {
        isal_inflate_init(&State);
        State.crc_flag = ISAL_ZLIB;
    }

    // Inflates exactly Bytes more bytes to Out. rsInvalid when the stream
    // is damaged or ends first; rsCancelled when a flag became true.
    CPngRowStream::TStatus Fill(uint8_t *out, size_t bytes, const std::atomic<bool> *cancel,
                                const std::atomic<bool> *stop)
    {
        while (bytes > 0) {
            const size_t step = std::min(bytes, InflateStep);
            State.next_out = out;
            State.avail_out = uint32_t(step);
            while (State.avail_out > 0) {
                if (IsSet(cancel) || IsSet(stop))
                    return CPngRowStream::rsCancelled;
                if (State.block_state == ISAL_BLOCK_FINISH || !Step())
                    return CPngRowStream::rsInvalid;
            }
            out += step;
            bytes -= step;
        }
        return CPngRowStream::rsOk;
    }

    // After the image's last byte: whether the stream ends right there,
    // with a checksum that matches.
    bool Ended()
    {
        uint8_t beyond[64];
        while (State.block_state != ISAL_BLOCK_FINISH) {
            State.next_out = beyond;
            State.avail_out = sizeof(beyond);
            if (!Step() || State.avail_out != sizeof(beyond))
                return false;
        }
        return true;
    }

private:
    // One call to the inflater, with the next IDAT chunk's contents once
    // the last ones are used up. False on damaged data, and when nothing
    // moved: the stream needs input there is none of.
    bool Step()
    {
        if (State.avail_in == 0) {
            const uint8_t *part = nullptr;
            size_t bytes = 0;
            switch (Chunks.Next(part, bytes)) {
            case CPngImageData::ipData:
                // ISA-L does not write its input; IDAT chunks are shorter
                // than 2 GiB.
                State.next_in = const_cast<uint8_t *>(part);
                State.avail_in = uint32_t(bytes);
                break;
            case CPngImageData::ipEnd:
                break; // the bits the inflater holds may still finish the stream
            case CPngImageData::ipBroken:
                return false;
            }
        }
        const uint32_t in = State.avail_in, out = State.avail_out;
        const isal_block_state block = State.block_state;
        if (isal_inflate(&State) != ISAL_DECOMP_OK)
            return false;
        return State.avail_in != in || State.avail_out != out || State.block_state != block;
    }

    CPngImageData Chunks;
    inflate_state State{};
};

} // namespace

struct CPngRowStream::Impl {
    Impl(const uint8_t *data, size_t size, const TPngHeader &header, const std::atomic<bool> *cancel)
        : Cancel(cancel), Width(header.Width), Height(header.Height), Bpp(header.ColourType == 6 ? 4 : 3),
          RowBytes(size_t(Width) * Bpp), Stride(RowBytes + 1), Inflater(data, size)
    {
        // Widths and heights are below 2^31, so rows are below 2^33 bytes
        // and the image's filtered bytes below 2^64.
        const uint64_t filtered = uint64_t(Stride) * Height;
        Threaded = filtered >= ThreadFrom;
        BandRows = Threaded ? uint32_t(std::clamp<uint64_t>(BandBytes / Stride, 1, Height)) : Height;
        Bands = Height / BandRows + (Height % BandRows != 0);
        Slots = Threaded ? std::min(RingBands, Bands) : 1;
    }

    ~Impl()
    {
        if (Thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(Lock);
                Stop = true;
            }
            Changed.notify_all();
            Thread.join();
        }
    }

    uint8_t *SlotOf(uint32_t band) const { return Ring.get() + size_t(band % Slots) * BandRows * Stride; }
    size_t FilteredBytes(uint32_t band) const
    {
        return size_t(std::min(BandRows, Height - band * BandRows)) * Stride;
    }

    // The ring of bands and the row above, then the thread that fills the
    // ring. False when the memory cannot be had.
    bool Start()
    {
        Started = true;
        const size_t ring = size_t(Slots) * BandRows * Stride;
        Ring.reset(static_cast<uint8_t *>(AllocateLargeBuffer(ring + RowBytes)));
        if (!Ring)
            return false;
        Above = Ring.get() + ring;
        if (Threaded) {
            try {
                Thread = std::thread([this] { InflateAhead(); });
            } catch (const std::system_error &) {
                Threaded = false; // the reader inflates band by band itself
            }
        }
        return true;
    }

    TStatus InflateBand(uint32_t band, const std::atomic<bool> *stop)
    {
        TStatus status = Inflater.Fill(SlotOf(band), FilteredBytes(band), Cancel, stop);
        if (status == rsOk && band + 1 == Bands && !Inflater.Ended())
            status = rsInvalid;
        return status;
    }

    // The inflating thread: band after band into the ring, waiting while
    // it is a whole ring ahead of the reader.
    void InflateAhead()
    {
        for (uint32_t band = 0; band < Bands; ++band) {
            {
                std::unique_lock<std::mutex> lock(Lock);
                Changed.wait(lock, [&] { return Stop || band - Released < Slots; });
                if (Stop)
                    return;
            }
            const TStatus status = InflateBand(band, &Stop);
            {
                std::lock_guard<std::mutex> lock(Lock);
                if (status == rsOk)
                    Filled = band + 1;
                else
                    Failed = status;
            }
            Changed.notify_all();
            if (status != rsOk)
                return;
        }
    }

    // Makes Band's filtered rows ready in its slot; the bands before it
    // are no longer needed.
    TStatus Acquire(uint32_t band)
    {
        if (!Threaded)
            return InflateBand(band, nullptr);
        std::unique_lock<std::mutex> lock(Lock);
        Released = band;
        Changed.notify_all();
        // The thread sees Cancel while it inflates, and it never waits
        // for room while the reader waits for a band.
        Changed.wait(lock, [&] { return Filled > band || Failed != rsOk; });
        return Filled > band ? rsOk : Failed;
    }

    const std::atomic<bool> *Cancel;
    const uint32_t Width, Height;
    const size_t Bpp, RowBytes, Stride;
    bool Threaded = false;
    uint32_t BandRows = 1, Bands = 1, Slots = 1;
    TInflater Inflater; // the thread's alone while there is one

    bool Started = false;
    std::unique_ptr<uint8_t, TFreeLargeBuffer> Ring;
    uint8_t *Above = nullptr; // the last row unfiltered, for the first row of the next band or read
    uint32_t Row = 0;
    TStatus Verdict = rsOk;

    std::mutex Lock;
    std::condition_variable Changed;
    uint32_t Filled = 0;   // bands the thread has handed over
    uint32_t Released = 0; // bands before the one the reader is in
    TStatus Failed = rsOk; // why the thread stopped early
    std::atomic<bool> Stop{false};
    std::thread Thread;
};

CPngRowStream::CPngRowStream() = default;
CPngRowStream::~CPngRowStream() = default;

CPngRowStream::TStatus CPngRowStream::Open(const void *Data, size_t Size, const std::atomic<bool> *Cancel)
{
    P.reset();
    const uint8_t *data = static_cast<const uint8_t *>(Data);
    TPngHeader header;
    if (!ReadPngHeader(data, Size, header) || header.BitDepth != 8 || header.Interlaced ||
        (header.ColourType != 2 && header.ColourType != 6) || PngHasTransparencyChunk(data, Size))
        return rsNotMine;
    P = std::make_unique<Impl>(data, Size, header, Cancel);
    return rsOk;
}

uint32_t CPngRowStream::Width() const { return P ? P->Width : 0; }
uint32_t CPngRowStream::Height() const { return P ? P->Height : 0; }
TPixelFormat CPngRowStream::Format() const { return P && P->Bpp == 4 ? Rgba8 : Rgb8; }
uint32_t CPngRowStream::RowsRead() const { return P ? P->Row : 0; }
bool CPngRowStream::Threaded() const { return P && P->Threaded; }

CPngRowStream::TStatus CPngRowStream::ReadRows(uint8_t *Out, uint32_t Count)
{
    if (!P)
        return rsInvalid;
    Impl &s = *P;
    if (s.Verdict != rsOk)
        return s.Verdict;
    if (Count > s.Height - s.Row || (Count > 0 && !Out))
        return rsInvalid;
    if (IsSet(s.Cancel))
        return s.Verdict = rsCancelled;
    if (Count == 0)
        return rsOk;
    if (!s.Started && !s.Start())
        return s.Verdict = rsInvalid;
    const size_t outBytes = s.RowBytes;
    // Runs of rows within a band, unfiltered straight into the caller's
    // rows, against the row above: the caller's too, but for a read's
    // first row.
    for (uint32_t done = 0; done < Count;) {
        const uint32_t band = s.Row / s.BandRows, inBand = s.Row % s.BandRows;
        if (inBand == 0) {
            if (IsSet(s.Cancel))
                return s.Verdict = rsCancelled;
            const TStatus status = s.Acquire(band);
            if (status != rsOk)
                return s.Verdict = status;
        }
        const uint32_t run = std::min(Count - done, s.BandRows - inBand);
        uint8_t *out = Out + size_t(done) * outBytes;
        const uint8_t *above = s.Row == 0 ? nullptr : done > 0 ? out - outBytes : s.Above;
        if (!UnfilterPngRows(s.SlotOf(band) + size_t(inBand) * s.Stride, s.Stride, above, out, outBytes, run,
                             s.RowBytes, s.Bpp))
            return s.Verdict = rsInvalid;
        done += run;
        s.Row += run;
    }
    std::memcpy(s.Above, Out + size_t(Count - 1) * outBytes, s.RowBytes);
    return rsOk;
}

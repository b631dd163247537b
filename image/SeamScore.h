// How visible a texture's wrap edges are when tiled: scores comparing each wrap edge with the
// texture's own strong detail, per-pixel edge differences for the heat overlay, and a banded meter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/RepetitionScore.h"
#include "image/PixelFormat.h"

// How visible the wrap edges of a texture are when it is tiled.
//
// The difference between two neighbouring pixels is the sum of the absolute
// differences of their channels (alpha included when there is one: a step in
// coverage shows as plainly as a step in colour). Along x, the "boundary"
// between column c and column c + 1 has a strength: the mean difference over
// all rows. The wrap boundary (last column to first column) is what tiling
// adds; the other W - 1 are the texture's own detail. The score compares the
// wrap boundary with a high percentile of the interior boundaries, not their
// median: a pattern whose own edges fall on the tile border (a checkerboard
// whose squares divide the size) has interior boundaries as strong as the
// wrap one and must not read as seamed, while a few stray lines should not
// hide a seam either. The same along y with rows.
//
//   score = (wrap + e) / (reference + e)
//
// with e a small fraction of one level, so that a flat texture (all zero)
// scores exactly 1. About 1: the seam is no stronger than the texture's own
// detail. Well above 1: a visible seam. Below 1: the wrap edge is calmer
// than the texture.

// The pixels on both sides of one wrap edge, for a seam heat picture: one
// entry per pixel along the edge.
struct TSeamEdge {
    // Difference across the wrap edge at each position, in summed channel
    // levels (0 .. 255 x channels).
    std::vector<uint16_t> Difference;
    // The interior's typical difference between neighbours on this axis: a
    // high percentile of all interior pixel pairs, in the same units.
    uint16_t Typical = 0;
    // Full scale of a difference: 255 x channels.
    uint16_t FullScale = 0;

    // How far the pair at `i` exceeds the typical difference, as a fraction
    // of the range above it: 0 at or below typical, 1 at full scale.
    float Excess(size_t i) const;
};

struct TSeamScore {
    // Scores across (the edge between the last and first column) and down
    // (last and first row).
    double X = 1.0;
    double Y = 1.0;
    // Along the x wrap edge: Height entries, row 0 first, each the pair
    // (last column, first column) of that row.
    TSeamEdge AcrossEdge;
    // Along the y wrap edge: Width entries, column 0 first, each the pair
    // (last row, first row) of that column.
    TSeamEdge DownEdge;
    // How visible the texture's repetition is from a distance
    // (RepetitionScore.h), measured beside the seams where one is.
    bool HasRepetition = false;
    TRepetition Repetition;
};

// Measures a texture laid out as CTexture uploads it: `height` rows of
// `width` pixels, row 0 first, packed without padding, `channels` bytes a
// pixel (3: red, green, blue; 4: with alpha). Uses up to `threads` threads
// (0: as many as the machine has) on large textures. An empty texture, a
// channel count other than 3 or 4 or a null array scores 1, 1 with empty
// edges.
TSeamScore MeasureSeams(const uint8_t *pixels, uint32_t width, uint32_t height, uint32_t channels,
                        unsigned threads = 0);
// The same for pixels of any format, measured at their own depth: 16-bit
// samples count every one of their steps, halves are measured with 1.0 as
// 4096 steps (up to 16). The scores compare sums of the same depth, so they
// read as the 8-bit ones do; the edges' differences and typical difference
// stay in 8-bit levels (rounded), as the heat shows them.
TSeamScore MeasureSeams(const uint8_t *pixels, uint32_t width, uint32_t height, TPixelFormat format,
                        unsigned threads = 0);

// Measures a texture that arrives as bands of rows, top band first, the way
// a decoder delivers a large picture: it keeps the first and the latest row
// and per-column and per-row sums, never the whole texture. Once every row
// has arrived, Finish gives exactly what MeasureSeams gives on the whole
// texture, however the rows were split into bands. Not safe for use from
// two threads at once.
class CSeamMeter {
public:
    // The texture's size and layout, as for MeasureSeams.
    CSeamMeter(uint32_t width, uint32_t height, uint32_t channels);
    // Rows of pixels of any format, measured at their own depth (see
    // MeasureSeams).
    CSeamMeter(uint32_t width, uint32_t height, TPixelFormat format);
    ~CSeamMeter();
    CSeamMeter(CSeamMeter &&) noexcept;
    CSeamMeter &operator=(CSeamMeter &&) noexcept;

    // Takes the next `count` rows (packed, `width` pixels each).
    // The array is only read during the call. Rows past the texture's height
    // are ignored, and so is a null array.
    void AddRows(const uint8_t *rows, uint32_t count);
    // Rows taken so far.
    uint32_t RowsAdded() const;
    // The score of the texture. Before every row has arrived, and for a
    // texture MeasureSeams would not measure, 1, 1 with empty edges. May be
    // called again: the meter is left as it was.
    TSeamScore Finish();

private:
    struct TState;
    std::unique_ptr<TState> State;
};

// A score as text with a fixed number of decimals, always with a point
// whatever the locale says.
std::string FormatSeamScore(double score, int decimals);

// The grid's extent and origin, and the 2D grid and its borders cut to the client area, in double
// precision so that far pans and many rings keep their pixels.
#include "app/preview/PreviewGrid.h"

#include <algorithm>
#include <cmath>

TPreviewGrid PreviewGrid(const TPreviewState &State)
{
    TPreviewGrid grid{2, 2};
    if (State.TileMode == tmTileWall)
        grid.Columns = 20;
    if (State.TileMode == tmTileFloor)
        grid.Rows = 20;
    grid.Columns += State.ExtraTiles;
    grid.Rows += State.ExtraTiles;
    return grid;
}

TPreviewExtent PreviewExtent(const TPreviewState &State)
{
    const TPreviewGrid grid = PreviewGrid(State);
    TPreviewExtent extent{-grid.Columns, grid.Columns, -grid.Rows, grid.Rows};
    if (!State.TileAcross) {
        extent.X0 = 0;
        extent.X1 = 1;
    }
    if (!State.TileDown) {
        // The floor's camera looks along the floor from one unit above it:
        // the row at its feet is out of sight, so the one row left lies
        // about two units ahead of it.
        const int row = State.TileMode == tmTileFloor && State.Scale > 0.0f
                            ? int(std::ceil(std::min(2.0f / State.Scale, 1e6f)))
                            : 0;
        extent.Y0 = row;
        extent.Y1 = row + 1;
    }
    return extent;
}

TPixelPoint PreviewOrigin2D(const TPreviewState &State, int ClientWidth, int ClientHeight)
{
    return {ClientWidth / 2 + int(std::lround(State.PanX)), ClientHeight / 2 + int(std::lround(State.PanY))};
}

TGridPart GridInSight(const TPreviewState &State, uint32_t TextureWidth, uint32_t TextureHeight,
                      const TPreviewExtent &Extent, int ClientWidth, int ClientHeight)
{
    const TPreviewExtent &e = Extent;
    TGridPart part{float(e.X0), float(e.X1), float(e.Y0), float(e.Y1)};
    if (State.TileMode != tmTile2D || !(State.Scale > 0.0f) || TextureWidth == 0 || TextureHeight == 0)
        return part;
    // Grid x runs right from the origin, grid y up; a pixel to spare each side.
    const TPixelPoint origin = PreviewOrigin2D(State, ClientWidth, ClientHeight);
    const double tileWidth = double(TextureWidth) * State.Scale, tileHeight = double(TextureHeight) * State.Scale;
    const double left = (-1.0 - origin.X) / tileWidth, right = (ClientWidth + 1.0 - origin.X) / tileWidth;
    const double bottom = (origin.Y - ClientHeight - 1.0) / tileHeight, top = (origin.Y + 1.0) / tileHeight;
    part.X0 = float(std::max(double(e.X0), left));
    part.X1 = float(std::min(double(e.X1), right));
    part.Y0 = float(std::max(double(e.Y0), bottom));
    part.Y1 = float(std::min(double(e.Y1), top));
    return part;
}

std::vector<TPixelRect> BorderRects2D(const TPreviewState &State, uint32_t TextureWidth, uint32_t TextureHeight,
                                      const TPreviewExtent &Extent, int ClientWidth, int ClientHeight)
{
    const TPreviewExtent &e = Extent;
    const TPixelPoint origin = PreviewOrigin2D(State, ClientWidth, ClientHeight);
    const double tileWidth = double(TextureWidth) * State.Scale, tileHeight = double(TextureHeight) * State.Scale;
    std::vector<int> columns, rows;
    for (int k = e.X0; k <= e.X1; ++k)
        columns.push_back(origin.X + int(std::lround(k * tileWidth)));
    // From the top: the upper edge of the top tile first.
    for (int j = e.Y1; j >= e.Y0; --j)
        rows.push_back(origin.Y - int(std::lround(j * tileHeight)));
    const int top = std::max(rows.front(), 0), bottom = std::min(rows.back() + 1, ClientHeight);

    std::vector<TPixelRect> rects;
    if (top < bottom)
        for (const int x : columns)
            if (x >= 0 && x < ClientWidth)
                rects.push_back({x, top, x + 1, bottom});
    // The pieces of a row between two columns, found once for every row.
    std::vector<TPixelRect> spans;
    for (size_t k = 0; k + 1 < columns.size(); ++k) {
        const int left = std::max(columns[k] + 1, 0), right = std::min(columns[k + 1], ClientWidth);
        if (left < right)
            spans.push_back({left, 0, right, 0});
    }
    for (const int y : rows)
        if (y >= 0 && y < ClientHeight)
            for (const TPixelRect &span : spans)
                rects.push_back({span.Left, y, span.Right, y + 1});
    return rects;
}

// TImageList over a vector of QImages, cut from bitmaps left to right.
#include "toolkit/ImageList.h"

#include <QImage>
#include <algorithm>
#include <cstring>
#include <vector>

#include "toolkit/qt/BitmapImpl.h"

// Keeps a list of equal-sized pictures by slicing bitmaps into separate QImages and copying them
// back out on request. Add fills the vector and marks the handle as made, and GetBitmap hands out
// a picture only once that mark is set. Clear empties the vector but leaves the mark.
struct TImageList::Impl {
    int W = 16;
    int H = 16;
    bool Handle = false;
    std::vector<QImage> Images; // each W x H, Format_RGB32
};

TImageList::TImageList() : P(new Impl) {}

// Sizes below 1 become 1, because Add steps by the width and a step of 0 would never end.
TImageList::TImageList(int width, int height) : TImageList()
{
    P->W = std::max(width, 1);
    P->H = std::max(height, 1);
}

TImageList::~TImageList() { delete P; }

int TImageList::Width() const { return P->W; }

int TImageList::Height() const { return P->H; }

int TImageList::Count() const { return int(P->Images.size()); }

bool TImageList::HandleAllocated() const { return P->Handle; }

int TImageList::Add(const TBitmap *image)
{
    if (!image)
        return -1;
    const TBitmapAccess::Impl &source = TBitmapAccess::Of(*image);
    if (source.Image.isNull() || image->Width() != source.W || image->Height() != source.H ||
        source.W < P->W || source.H < P->H)
        return -1;
    P->Handle = true;
    const int first = Count();
    // With W 16 and a source 40 wide, pieces start at 0 and 16; the last 8 columns are dropped.
    for (int left = 0; left + P->W <= source.W; left += P->W) {
        QImage piece = source.Image.copy(left, 0, P->W, P->H);
        if (piece.isNull())
            break;
        P->Images.push_back(std::move(piece));
    }
    return Count() > first ? first : -1;
}

void TImageList::Clear() { P->Images.clear(); }

bool TImageList::GetBitmap(int index, TBitmap *image) const
{
    if (!image || !P->Handle || index < 0 || index >= Count())
        return false;
    image->SetHeight(P->H);
    image->SetWidth(P->W);
    TBitmapAccess::Impl &target = TBitmapAccess::Of(*image);
    // The size is checked again before raw rows are copied, since a smaller target would be
    // overrun.
    if (target.W != P->W || target.H != P->H || target.Image.isNull())
        return false;
    const QImage &piece = P->Images[size_t(index)];
    for (int y = 0; y < P->H; ++y)
        std::memcpy(target.Image.scanLine(y), piece.constScanLine(y), size_t(P->W) * 4);
    return true;
}

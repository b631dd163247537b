// TImageList: a list of same-sized images cut from bitmaps, with the visual library's lazily made
// handle.
#pragma once

class TBitmap;

// A list of images of one size. The list makes its handle when the first
// image is added; until then it has none, and drawing from it does nothing.
class TImageList {
public:
    TImageList(); // 16 by 16, like a new list of the visual library
    TImageList(int width, int height);
    ~TImageList();
    TImageList(const TImageList &) = delete;
    TImageList &operator=(const TImageList &) = delete;

    int Width() const;
    int Height() const;
    int Count() const;
    bool HandleAllocated() const;

    // Cuts the bitmap into images of the list's size, left to right (a
    // bitmap twice as wide as an image gives two), from its top rows.
    // Returns the index of the first image added, or -1 when the bitmap is
    // narrower or lower than one image.
    int Add(const TBitmap *image);
    // Removes every image; the handle stays.
    void Clear();

    // Sets the bitmap's height and width to the image size and draws image
    // `index` at its top-left corner. False, leaving the bitmap untouched,
    // when the list has no handle or no image of that index.
    bool GetBitmap(int index, TBitmap *image) const;

private:
    struct Impl;
    Impl *P;
};

// Pictures for the picture feed's tests: noise no decoder takes a shortcut through, as PNG bytes,
// and the texture names alive in the current context's share group.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/ImageFile.h"
#include "support/Image.h"
#include "support/TempFolder.h"

// Noise, so that every band differs and no decoder takes a shortcut.
inline TTestImage Noise(int width, int height, uint32_t seed)
{
    TTestImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.SetRgb(x, y, seed >> 8);
        }
    return image;
}

inline std::vector<uint8_t> PngOf(const TTestImage &image)
{
    const TTempFolder folder;
    const std::string file = folder.Path() + "/picture.png";
    EXPECT_TRUE(WritePng(file, image));
    return ReadFileBytes(file);
}

// Every texture name alive in the window's share group, the worker's
// included (names are small numbers handed out in turn).
inline std::set<GLuint> LiveTextures()
{
    std::set<GLuint> names;
    for (GLuint name = 1; name < 2048; ++name)
        if (glIsTexture(name))
            names.insert(name);
    return names;
}

inline std::string Names(const std::set<GLuint> &names)
{
    std::string text;
    for (GLuint name : names)
        text += std::to_string(name) + " ";
    return text;
}

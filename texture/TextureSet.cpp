// Loading every .bmp of a folder into the set, skipping files that do not load, and releasing them.
#include "texture/TextureSet.h"

#include <cstring>
#include <memory>
#include <new>

#include "toolkit/FileSystem.h"

void CTextureSet::LoadFolder(const TString<char> &folder)
{
    const TString<char> pattern = folder + "\\*.bmp";
    TFileSearch search;
    if (!search.First(pattern.CStr()))
        return;
    do {
        auto texture = std::make_unique<CTexture>();
        if (!texture->LoadFromFile(folder + "\\" + search.Name()))
            continue;
        try {
            Textures.Add(texture.get());
        } catch (const std::bad_alloc &) {
            // No room for another pointer: the texture goes, and so does the
            // rest of the folder.
            texture->Release();
            break;
        }
        texture.release();
    } while (search.Next());
    search.Close();
}

CTexture *CTextureSet::Find(const TString<char> &name) const
{
    for (uint32_t i = 0; i < Textures.Count; ++i) {
        CTexture *texture = Textures.Items[i];
        const TString<char> &candidate = texture->GetName();
        if (candidate.Length() == name.Length() &&
            std::memcmp(candidate.CStr(), name.CStr(), name.Length()) == 0)
            return texture;
    }
    return nullptr;
}

void CTextureSet::Clear()
{
    for (uint32_t i = 0; i < Textures.Count; ++i) {
        Textures.Items[i]->Release();
        delete Textures.Items[i];
    }
    Textures.Clear();
}

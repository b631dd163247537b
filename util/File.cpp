// Whole-file operations over byte-mode streams, closed on every path, with sizes checked so a
// file of 2 GiB or more is refused rather than measured with a wrapped value.
#include "util/File.h"

#include <cstdio>
#include <cstring>

#include "toolkit/FileSystem.h"

namespace {

constexpr std::size_t BlockSize = 4096;
constexpr int64_t LargestSize = INT32_MAX;

// Closes the stream when it goes out of scope, so every path closes it.
class TStream {
public:
    TStream(const TString<char> &path, const char *mode) : File(OpenFileStream(path.CStr(), mode)) {}
    ~TStream()
    {
        if (File)
            std::fclose(File);
    }
    TStream(const TStream &) = delete;
    TStream &operator=(const TStream &) = delete;

    explicit operator bool() const { return File != nullptr; }
    std::FILE *Get() const { return File; }

    // Closes now and tells whether everything written reached the file.
    bool Close()
    {
        std::FILE *file = File;
        File = nullptr;
        return file && std::fclose(file) == 0;
    }

private:
    std::FILE *File;
};

// The size of an open stream, measured in 64 bits; left at the end.
bool MeasureToEnd(std::FILE *file, int64_t &size)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return false;
    const long end = std::ftell(file);
    if (end < 0)
        return false;
    size = end;
    return true;
}

} // namespace

bool GetFileLength(const TString<char> &path, int32_t &size)
{
    TStream file(path, "rb");
    if (!file)
        return false;
    int64_t length = 0;
    if (!MeasureToEnd(file.Get(), length) || length > LargestSize)
        return false;
    size = int32_t(length);
    return true;
}

bool FileExists(const TString<char> &path)
{
    TStream file(path, "rb");
    return bool(file);
}

bool IsFileReadOnly(const TString<char> &path, bool &readOnly)
{
    return GetReadOnlyAttribute(path.CStr(), readOnly);
}

bool SetFileReadOnly(const TString<char> &path, bool readOnly)
{
    return SetReadOnlyAttribute(path.CStr(), readOnly);
}

bool CopyFileContents(const TString<char> &source, const TString<char> &target)
{
    TStream in(source, "rb");
    if (!in)
        return false;
    // Opening the target for writing would empty the source before a byte
    // of it is read.
    if (IsSameFile(in.Get(), target.CStr()))
        return false;
    TStream out(target, "wb");
    if (!out)
        return false;
    char block[BlockSize];
    bool written = true;
    for (;;) {
        const std::size_t count = std::fread(block, 1, sizeof(block), in.Get());
        if (count == 0)
            break;
        if (std::fwrite(block, 1, count, out.Get()) != count) {
            written = false;
            break;
        }
    }
    // The last blocks may still sit in the stream's buffer: a target that
    // cannot take them fails only here, and is as partial as any other.
    if (!out.Close())
        written = false;
    if (!written) {
        DeleteFile(target.CStr());
        return false;
    }
    return true;
}

bool SaveFile(const TString<char> &path, const void *data, int32_t size)
{
    if (size < 0 || (size > 0 && !data))
        return false;
    TStream file(path, "wb");
    if (!file)
        return false;
    const std::size_t count = std::size_t(size);
    const bool written = count == 0 || std::fwrite(data, 1, count, file.Get()) == count;
    const bool closed = file.Close();
    return written && closed;
}

bool SaveFile(const TString<char> &path, const TString<char> &text)
{
    if (text.Length() > uint32_t(LargestSize))
        return false;
    return SaveFile(path, text.CStr(), int32_t(text.Length()));
}

bool LoadFile(const TString<char> &path, char *&buffer, int32_t &size, int32_t extra)
{
    buffer = nullptr;
    size = 0;
    if (extra < 0)
        return false;
    TStream file(path, "rb");
    if (!file)
        return false;
    int64_t length = 0;
    if (!MeasureToEnd(file.Get(), length) || length > LargestSize)
        return false;
    if (std::fseek(file.Get(), 0, SEEK_SET) != 0)
        return false;
    char *data = static_cast<char *>(TryAllocStringBuffer(std::size_t(length) + std::size_t(extra)));
    if (!data)
        return false;
    if (std::fread(data, 1, std::size_t(length), file.Get()) != std::size_t(length)) {
        FreeStringBuffer(data);
        return false;
    }
    buffer = data;
    size = int32_t(length);
    return true;
}

bool LoadTextFile(const TString<char> &path, TString<char> &text)
{
    char *buffer = nullptr;
    int32_t size = 0;
    if (!LoadFile(path, buffer, size, 1)) {
        text.Clear();
        return false;
    }
    buffer[size] = '\0';
    text.Clear();
    text.Attach(buffer, uint32_t(size));
    return true;
}

bool CompareFileContents(const TString<char> &pathA, const TString<char> &pathB, bool &same)
{
    TStream a(pathA, "rb");
    TStream b(pathB, "rb");
    if (!a || !b)
        return false;
    int64_t sizeA = 0, sizeB = 0;
    if (!MeasureToEnd(a.Get(), sizeA) || !MeasureToEnd(b.Get(), sizeB))
        return false;
    if (sizeA != sizeB) {
        same = false;
        return true;
    }
    same = true;
    if (sizeA == 0)
        return true;
    std::rewind(a.Get());
    std::rewind(b.Get());
    char blockA[BlockSize], blockB[BlockSize];
    for (;;) {
        const std::size_t countA = std::fread(blockA, 1, sizeof(blockA), a.Get());
        const std::size_t countB = std::fread(blockB, 1, sizeof(blockB), b.Get());
        if (countA != countB) {
            same = false;
            break;
        }
        if (countA == 0)
            break;
        if (std::memcmp(blockA, blockB, countA) != 0) {
            same = false;
            break;
        }
    }
    return true;
}

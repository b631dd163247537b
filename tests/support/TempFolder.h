// Folders of a test's own, and whole files read and written.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

// A fresh folder under the test output folder, removed with everything in it
// when the object goes. Path() has no trailing separator.
class TTempFolder {
public:
    TTempFolder()
    {
        std::error_code error;
        std::filesystem::create_directories(TT_TEST_OUTPUT_DIR, error);
        std::string pattern = std::string(TT_TEST_OUTPUT_DIR) + "/tmp-XXXXXX";
        if (mkdtemp(pattern.data()))
            Root = pattern;
        else
            ADD_FAILURE() << "cannot make a temporary folder under " << TT_TEST_OUTPUT_DIR;
    }
    ~TTempFolder()
    {
        if (Root.empty())
            return;
        std::error_code error;
        // Read-only entries must not keep the folder alive.
        for (auto it = std::filesystem::recursive_directory_iterator(Root, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(Root, error);
    }
    TTempFolder(const TTempFolder &) = delete;
    TTempFolder &operator=(const TTempFolder &) = delete;

    const std::string &Path() const { return Root; }
    std::string operator/(const std::string &name) const { return Root + "/" + name; }

    // Writes `bytes` to the file `name` inside the folder; returns its path.
    std::string Write(const std::string &name, const std::string &bytes) const
    {
        const std::string path = *this / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }

private:
    std::string Root;
};

// The whole contents of a file, or "<missing>".
inline std::string ReadWholeFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole contents of a file as bytes; none when it cannot be read.
inline std::vector<uint8_t> ReadFileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

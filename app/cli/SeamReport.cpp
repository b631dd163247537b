// --seams: the seam scores of picture files read as the window reads them.
#include "app/cli/SeamReport.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>
#include <ostream>

#include "app/intake/MaterialSet.h"
#include "app/intake/PictureRead.h"
#include "image/SeamScore.h"
#include "platform/HeadlessGL.h"

namespace {

std::string JsonString(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// The files to report for one input: the maps of its material with their
// kinds, in the order albedo, normal, roughness, height, occlusion; the input
// alone, with no kind, when it is a set of one.
std::vector<std::pair<std::string, const char *>> MaterialFiles(const std::string &input)
{
    const TMaterialSet set = FindMaterialSet(input);
    if (set.Count() <= 1)
        return {{input, nullptr}};
    const std::filesystem::path given(input);
    std::vector<std::pair<std::string, const char *>> files;
    for (int k = 0; k < MapKindCount; ++k) {
        const std::string &name = set.Map(TMapKind(k)).File;
        if (name.empty())
            continue;
        // The input as given; its neighbours beside it.
        const std::string file = name == given.filename().string() ? input : (given.parent_path() / name).string();
        files.emplace_back(file, MapKindName(TMapKind(k)));
    }
    return files;
}

} // namespace

int ReportSeams(const std::vector<std::string> &inputs, bool json, std::ostream &out, std::ostream &err,
                const std::string &previous)
{
    // Measured with no GL at all; GL's limit still refuses what the window
    // would refuse, asked of a headless context once a picture needs it.
    TTextureLimit maxTexture(HeadlessMaxTextureSize);
    // The older version's scores, the same beside every input.
    std::string oldLine, oldJson;
    if (!previous.empty()) {
        const TPictureRead read = ReadPictureFile(previous, maxTexture);
        if (!read.Problem.empty()) {
            err << "tessellon: " << previous << ": " << read.Problem << "\n";
            return 1;
        }
        const std::string x = FormatSeamScore(read.Result.Seams.X, 2), y = FormatSeamScore(read.Result.Seams.Y, 2);
        oldLine = "\t" + x + "\t" + y;
        oldJson = ", \"previous\": {\"file\": " + JsonString(previous) + ", \"x\": " + x + ", \"y\": " + y + "}";
    }
    int status = 0;
    bool first = true;
    if (json)
        out << "[";
    // Each map of a material once, however many of its files are named.
    std::vector<std::pair<std::string, const char *>> files;
    std::set<std::string> listed;
    for (const std::string &given : inputs)
        for (auto &file : MaterialFiles(given))
            if (listed.insert(file.first).second)
                files.push_back(std::move(file));
    for (const auto &[input, map] : files) {
        const TPictureRead read = ReadPictureFile(input, maxTexture);
        if (!read.Problem.empty()) {
            err << "tessellon: " << input << ": " << read.Problem << "\n";
            status = 1;
            continue;
        }
        const TSeamScore &score = read.Result.Seams;
        const std::string x = FormatSeamScore(score.X, 2), y = FormatSeamScore(score.Y, 2);
        const std::string repetition = FormatSeamScore(score.Repetition.Score, 2);
        const std::string mapField = map ? ", \"map\": " + JsonString(map) : std::string();
        if (json)
            out << (first ? "\n  " : ",\n  ") << "{\"file\": " << JsonString(input) << mapField << ", \"x\": " << x
                << ", \"y\": " << y << ", \"repetition\": " << repetition << oldJson
                << "}";
        else
            out << input << '\t' << x << '\t' << y << '\t' << repetition << oldLine << '\n';
        // A report on a pipe shows each line as its file is done.
        out.flush();
        first = false;
    }
    if (json)
        out << (first ? "]\n" : "\n]\n");
    return status;
}

#include "app/cli/SeamReport.h"

#include <cstdio>
#include <new>
#include <optional>
#include <ostream>

#include "app/intake/PictureFile.h"
#include "image/SeamScore.h"

namespace {

// The scores of one picture file, or the reason it cannot be used.
std::optional<TSeamScore> MeasureFile(const std::string &path, std::string &reason)
{
    TImageFilePixels pixels;
    if (!ReadTexturePicture(path, 0, pixels, reason))
        return std::nullopt;
    try {
        return MeasureSeams(pixels.Rgb.data(), uint32_t(pixels.Width), uint32_t(pixels.Height), 3);
    } catch (const std::bad_alloc &) {
        reason = "Not enough memory to measure the bitmap";
        return std::nullopt;
    }
}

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

} // namespace

int ReportSeams(const std::vector<std::string> &inputs, bool json, std::ostream &out, std::ostream &err)
{
    int status = 0;
    bool first = true;
    if (json)
        out << "[";
    for (const std::string &input : inputs) {
        std::string reason;
        const std::optional<TSeamScore> score = MeasureFile(input, reason);
        if (!score) {
            err << "tessellon: " << input << ": " << reason << "\n";
            status = 1;
            continue;
        }
        const std::string x = FormatSeamScore(score->X, 2), y = FormatSeamScore(score->Y, 2);
        if (json)
            out << (first ? "\n  " : ",\n  ") << "{\"file\": " << JsonString(input) << ", \"x\": " << x
                << ", \"y\": " << y << "}";
        else
            out << input << '\t' << x << '\t' << y << '\n';
        // A report on a pipe shows each line as its file is done.
        out.flush();
        first = false;
    }
    if (json)
        out << (first ? "]\n" : "\n]\n");
    return status;
}

/*
 * Measures the seams of picture files without opening a window and writes the scores as
 * tab-separated lines or as a JSON array. Each file is read, checked and measured by itself, and
 * its result is written before the next one is read. A file that cannot be used costs one line on
 * the error stream and turns the exit status to 1, while the rest are still reported.
 */
#include "app/SeamReport.h"

#include <cstdio>
#include <new>
#include <optional>
#include <ostream>

#include "app/Main.h"
#include "platform/ImageFile.h"
#include "platform/Picture.h"
#include "texture/SeamScore.h"

namespace {

// The scores of one picture file, or the reason it cannot be used, in the
// words a paste uses for the same fault.
std::optional<TSeamScore> MeasureFile(const std::string &path, std::string &reason)
{
    TImageFilePixels pixels;
    switch (ReadImageFileRGB(path.c_str(), PictureByteLimit(), pixels)) {
    case ifrOk:
        break;
    case ifrCannotOpen:
        reason = "Cannot open file (" + pixels.Reason + ")";
        return std::nullopt;
    case ifrInvalid:
        reason = "Invalid bitmap in the file";
        return std::nullopt;
    case ifrTooLarge:
        reason = "Bitmap is too large: " + std::to_string(pixels.Width) + " x " + std::to_string(pixels.Height) +
                 " pixels";
        return std::nullopt;
    }
    // Checked only after a successful read, as the size is not settled before that.
    if (!IsPowerOfTwo(pixels.Width) || !IsPowerOfTwo(pixels.Height)) {
        reason = "Bitmap size is not power of two";
        return std::nullopt;
    }
    return MeasureSeams(pixels.Rgb.data(), uint32_t(pixels.Width), uint32_t(pixels.Height), 3);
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
    // Turns false only once an entry has been written, so files that fail at the start leave no
    // stray comma in the JSON.
    bool first = true;
    if (json)
        out << "[";
    for (const std::string &input : inputs) {
        std::string reason;
        std::optional<TSeamScore> score;
        try {
            score = MeasureFile(input, reason);
        } catch (const std::bad_alloc &) {
            // The exception came before score was assigned, so it is still empty and the file
            // takes the ordinary failure path.
            reason = "Not enough memory to read the bitmap";
        }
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
    // With no entries written the output is "[]" on one line; otherwise the bracket goes on a line
    // of its own.
    if (json)
        out << (first ? "]\n" : "\n]\n");
    return status;
}

// The command-line parser and its option table: modes, values checked whole and in range,
// and the --help text generated from the same table so the two never disagree.
#include "app/cli/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "app/cli/TextureChecks.h"

const char *const UsageHint = "Try 'tessellon --help' for more information.";
const char *const VersionText = "Texture Tessellon 1.0";

namespace {

// Help wins over version, and both over any other mode, wherever they
// stand on the line.
// Two reports at once are refused.
void SetMode(TCommandLine &line, TRunMode mode)
{
    // Returning here also skips the refusal below, so "--help --seams --check" sets Help once and
    // the two report modes never meet.
    if (line.Mode == TRunMode::Help || (line.Mode == TRunMode::Version && mode != TRunMode::Help))
        return;
    // The report modes, in the order a refusal names them.
    static const std::pair<TRunMode, const char *> reports[] = {
        {TRunMode::Seams, "--seams"}, {TRunMode::Render, "--render"}, {TRunMode::Check, "--check"}};
    // The loop follows the table's order, not the command line's, so "--check --seams" and
    // "--seams --check" give the same message. The same mode given twice matches a single row,
    // leaves second null and is accepted.
    const char *first = nullptr, *second = nullptr;
    for (const auto &[m, name] : reports)
        if (m == line.Mode || m == mode)
            (first ? second : first) = name;
    if (first && second)
        line.Error = std::string(first) + " and " + second + " do not go together";
    // The mode is stored even after a refusal; ParseCommandLine looks at Error right after each
    // option and drops the line.
    line.Mode = mode;
}

// Whole-string numbers in the C notation, within [low, high]; the range
// test also refuses NaN and the infinities.
template <typename T> bool ParseNumber(const std::string &text, T low, T high, T &value)
{
    // T is deduced from low, high and value together, so the limits at each call must have exactly
    // the field's type: 0.125f for a float, 0.0 for a double, 1 for an int.
    T parsed{};
    // from_chars ignores the locale and skips neither blanks nor a plus sign, so " 5" and "+5"
    // fail, as does an empty text. It stops at the first character it cannot use: "1.5" read as an
    // int ends at the point, and the end test below refuses it.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || !(parsed >= low && parsed <= high))
        return false;
    // Written only on success, so a refused number leaves the field's earlier value alone.
    value = parsed;
    return true;
}

// The largest frame drawn headless, per side.
constexpr int MaxFrameSide = 16384;

// Only records the message; the parser stops once the option's function returns. "--jobs 0" gives
// "option '--jobs' takes a whole number from 1 to 1024, not '0'".
void Refuse(TCommandLine &line, const std::string &option, const std::string &value, const char *expected)
{
    line.Error = "option '" + option + "' takes " + expected + ", not '" + value + "'";
}

// Each row holds the long name, the short name or null, the value's placeholder or null, the help
// text, and the function that stores the value in the line. A null placeholder makes the option a
// flag that refuses a value. The rows' order is the order of the help text. A new option for one
// mode must also set RenderOptions or CheckOptions, or it is accepted in the other modes without a
// word.
const std::vector<TOption> Options = {
    {"--render", nullptr, "OUT",
     "draw FILE as the window would into OUT; exit",
     [](TCommandLine &line, const std::string &value) {
         SetMode(line, TRunMode::Render);
         line.Render.Output = value;
         // An empty value can arrive through "--render=" or an empty argument. This message
         // replaces one that SetMode may have just left.
         if (value.empty())
             line.Error = "option '--render' needs a file or folder name";
     }},
    {"--view", nullptr, "2d|wall|floor", "with --render: the view (2d)",
     [](TCommandLine &line, const std::string &value) {
         // Only notes that a render option was used. The mode is compared after the whole line is
         // read, so "--view wall" may stand before "--render".
         line.RenderOptions = true;
         if (value == "2d")
             line.Render.State.TileMode = tmTile2D;
         else if (value == "wall")
             line.Render.State.TileMode = tmTileWall;
         else if (value == "floor")
             line.Render.State.TileMode = tmTileFloor;
         else
             Refuse(line, "--view", value, "2d, wall or floor");
     }},
    {"--size", nullptr, "WxH", "with --render: frame size in pixels (1280x720)",
     [](TCommandLine &line, const std::string &value) {
         line.RenderOptions = true;
         // Splits at the first x, and both halves must be whole numbers: "640x480x2" leaves
         // "480x2" as the height and is refused, as is "x480" for its empty width. A capital X
         // does not count.
         const size_t x = value.find('x');
         if (x == std::string::npos || !ParseNumber(value.substr(0, x), 1, MaxFrameSide, line.Render.Width) ||
             !ParseNumber(value.substr(x + 1), 1, MaxFrameSide, line.Render.Height))
             Refuse(line, "--size", value, "WIDTHxHEIGHT from 1x1 to 16384x16384");
     }},
    {"--scale", nullptr, "S", "with --render: tile size factor, >= 0.125 (1)",
     [](TCommandLine &line, const std::string &value) {
         line.RenderOptions = true;
         if (!ParseNumber(value, 0.125f, 4096.0f, line.Render.State.Scale))
             Refuse(line, "--scale", value, "a number from 0.125 to 4096");
     }},
    {"--tiles", nullptr, "N", "with --render: rings of extra tiles (0)",
     [](TCommandLine &line, const std::string &value) {
         line.RenderOptions = true;
         if (!ParseNumber(value, 0, 1000, line.Render.State.ExtraTiles))
             Refuse(line, "--tiles", value, "a whole number from 0 to 1000");
     }},
    {"--filter", nullptr, "nearest|bilinear", "with --render: texel filtering (nearest)",
     [](TCommandLine &line, const std::string &value) {
         line.RenderOptions = true;
         if (value == "nearest" || value == "bilinear")
             line.Render.State.Bilinear = value == "bilinear";
         else
             Refuse(line, "--filter", value, "nearest or bilinear");
     }},
    {"--offset", nullptr, nullptr, "with --render: every tile rolled by half its size (Half-Tile Offset)",
     [](TCommandLine &line, const std::string &) {
         line.RenderOptions = true;
         line.Render.State.Offset = true;
     }},
    {"--mirror", nullptr, nullptr, "with --render: neighbouring tiles mirrored (Mirrored Tiles)",
     [](TCommandLine &line, const std::string &) {
         line.RenderOptions = true;
         line.Render.State.Mirror = true;
     }},
    {"--alpha", nullptr, "checker|cutout|opaque|channel",
     "with --render: how alpha shows: over a checker, cut out at one half, ignored, or as grey (checker)",
     [](TCommandLine &line, const std::string &value) {
         line.RenderOptions = true;
         static const std::pair<const char *, TAlphaMode> modes[] = {
             {"checker", amChecker}, {"cutout", amCutout}, {"opaque", amOpaque}, {"channel", amChannel}};
         // A match returns from the function, so the refusal after the loop is reached only when
         // no name fits.
         for (const auto &[name, mode] : modes)
             if (value == name) {
                 line.Render.State.Alpha = mode;
                 return;
             }
         Refuse(line, "--alpha", value, "checker, cutout, opaque or channel");
     }},
    {"--exposure", nullptr, "STOPS", "with --render: colours scaled by 2^STOPS, then clipped (0)",
     [](TCommandLine &line, const std::string &value) {
         line.RenderOptions = true;
         // A negative value needs no equals sign: in "--exposure -1" the parser takes the next
         // argument as the value even though it starts with a dash.
         if (!ParseNumber(value, -24.0f, 24.0f, line.Render.State.Exposure))
             Refuse(line, "--exposure", value, "a number of stops from -24 to 24");
     }},
    {"--srgb", nullptr, "on|off", "colour filtered as light: sRGB textures, levels averaged in linear light (on)",
     [](TCommandLine &line, const std::string &value) {
         // Unlike its neighbours this option does not set RenderOptions, so it is accepted without
         // --render.
         if (value == "on" || value == "off")
             line.Render.Srgb = value == "on";
         else
             Refuse(line, "--srgb", value, "on or off");
     }},
    {"--mip-levels", nullptr, nullptr, "with --render: each mip level tinted with its own colour (Mip Levels)",
     [](TCommandLine &line, const std::string &) {
         line.RenderOptions = true;
         line.Render.State.MipLevels = true;
     }},
    {"--anisotropy", nullptr, "N", "with --render: the wall's and floor's anisotropy, 1, 2, 4, 8 or 16 (largest)",
     [](TCommandLine &line, const std::string &value) {
         line.RenderOptions = true;
         // Parsed into a local first, so a number in range that is not a power of two never
         // reaches the state.
         int n = 0;
         // A power of two has a single bit set, so clearing its lowest bit leaves zero: 8 & 7 is 0
         // and passes, 12 & 11 is 8 and is refused. Zero would pass this bit test too; the lower
         // limit of 1 keeps it out.
         if (ParseNumber(value, 1, 16, n) && (n & (n - 1)) == 0)
             line.Render.State.Anisotropy = n;
         else
             Refuse(line, "--anisotropy", value, "1, 2, 4, 8 or 16");
     }},
    {"--break-up", nullptr, nullptr,
     "with --render: the texture blended from rotated, offset copies on a hex grid (Break Up Tiling)",
     [](TCommandLine &line, const std::string &) {
         line.RenderOptions = true;
         line.Render.State.BreakUp = true;
     }},
    {"--lit", nullptr, "on|off", "with --render: light the material (on when it has a normal or height map)",
     [](TCommandLine &line, const std::string &value) {
         line.RenderOptions = true;
         // Stored as the number 1 or 0, not as a bool. Without the option the field keeps its
         // default, which the help text describes as depending on the material's maps.
         if (value == "on" || value == "off")
             line.Render.Lit = value == "on" ? 1 : 0;
         else
             Refuse(line, "--lit", value, "on or off");
     }},
    {"--light", nullptr, "AZIMUTH,ELEVATION",
     "with --render: where the light comes from, in degrees; azimuth 0 from +x, 90 from the top (135,35)",
     [](TCommandLine &line, const std::string &value) {
         line.RenderOptions = true;
         // Both halves must parse whole, so "135,35" is taken but "135, 35" is refused for the
         // blank. The azimuth may run a full turn either way.
         const size_t comma = value.find(',');
         if (comma == std::string::npos ||
             !ParseNumber(value.substr(0, comma), -360.0f, 360.0f, line.Render.State.LightAzimuth) ||
             !ParseNumber(value.substr(comma + 1), 0.0f, 90.0f, line.Render.State.LightElevation))
             Refuse(line, "--light", value, "AZIMUTH,ELEVATION in degrees, the elevation from 0 to 90");
     }},
    {"--normal-y", nullptr, "up|down",
     "with --render: normal maps point green up (OpenGL) or down (DirectX) (up; down for *_normaldx)",
     [](TCommandLine &line, const std::string &value) {
         line.RenderOptions = true;
         if (value == "up" || value == "down")
             line.Render.GreenDown = value == "down" ? 1 : 0;
         else
             Refuse(line, "--normal-y", value, "up or down");
     }},
    {"--previous", nullptr, "OLDFILE",
     "with --seams: OLDFILE's scores too; with --render --difference: the version to compare with",
     [](TCommandLine &line, const std::string &value) {
         // Two modes share this option, so it sets no mode flag; the tests after the parsing loop
         // decide whether it fits. They read an empty name as "not given", which is why an empty
         // one is refused here.
         line.Previous = value;
         if (value.empty())
             line.Error = "option '--previous' needs a file name";
     }},
    {"--difference", nullptr, nullptr,
     "with --render --previous: draw how FILE differs from OLDFILE, 4 times over (Difference)",
     [](TCommandLine &line, const std::string &) { line.Render.State.Difference = true; }},
    {"--seams", nullptr, nullptr,
     "print each FILE's seam scores (x, y) and repetition score and exit",
     [](TCommandLine &line, const std::string &) { SetMode(line, TRunMode::Seams); }},
    {"--check", nullptr, nullptr,
     "judge every picture in each PATH (files, folders searched through); exit 1 if any fails",
     [](TCommandLine &line, const std::string &) { SetMode(line, TRunMode::Check); }},
    {"--max-seam", nullptr, "X", "with --check: the largest seam score that passes (2.0)",
     [](TCommandLine &line, const std::string &value) {
         line.CheckOptions = true;
         // Keeps the digits as typed: "--max-seam 1.50" stores the number 1.5 and the text "1.50".
         // Both must be set together, or a report would quote a limit other than the one applied.
         line.Check.MaxSeamText = value;
         if (!ParseNumber(value, 0.0, 1e9, line.Check.MaxSeam))
             Refuse(line, "--max-seam", value, "a number from 0 up");
     }},
    {"--max-repetition", nullptr, "X", "with --check: the largest repetition score that passes (off)",
     [](TCommandLine &line, const std::string &value) {
         line.CheckOptions = true;
         line.Check.MaxRepetitionText = value;
         // The lower limit of 0 keeps out negative numbers, which mean "off" in the settings. A
         // valid limit is still an error when the repetition check is not measured, so it cannot
         // be given and then have no effect.
         if (!ParseNumber(value, 0.0, 1e9, line.Check.MaxRepetition))
             Refuse(line, "--max-repetition", value, "a number from 0 up");
         else if (!CheckIsMeasured("repetition"))
             line.Error = "option '--max-repetition': this version measures no repetition score";
     }},
    {"--jobs", nullptr, "N", "with --check: pictures checked at once (one per processor)",
     [](TCommandLine &line, const std::string &value) {
         line.CheckOptions = true;
         // 0 means one job per processor in the settings, but it cannot be typed; leaving the
         // option out is the way to get it.
         if (!ParseNumber(value, 1, 1024, line.Check.Jobs))
             Refuse(line, "--jobs", value, "a whole number from 1 to 1024");
     }},
    {"--shard", nullptr, "I/N", "with --check: only the I-th of N parts of the sorted file list",
     [](TCommandLine &line, const std::string &value) {
         line.CheckOptions = true;
         const size_t slash = value.find('/');
         // Index and count go into locals, and index > count is tested last, once both have
         // parsed: "2/2" passes, "3/2" is refused. The settings then change as a pair.
         int index = 0, count = 0;
         if (slash == std::string::npos || !ParseNumber(value.substr(0, slash), 1, 1000000, index) ||
             !ParseNumber(value.substr(slash + 1), 1, 1000000, count) || index > count) {
             Refuse(line, "--shard", value, "I/N with 1 <= I <= N");
             return;
         }
         line.Check.ShardIndex = index;
         line.Check.ShardCount = count;
     }},
    {"--junit", nullptr, "FILE", "with --check: also write a JUnit XML report to FILE",
     [](TCommandLine &line, const std::string &value) {
         line.CheckOptions = true;
         line.Check.JUnitFile = value;
         // An empty name means "no report" in the settings, so accepting one would silently drop
         // the report that was asked for.
         if (value.empty())
             line.Error = "option '--junit' needs a file name";
     }},
    {"--json", nullptr, nullptr, "with --seams: a JSON array; with --check: one JSON object a line",
     [](TCommandLine &line, const std::string &) { line.Json = true; }},
    {"--follow-clipboard", nullptr, nullptr, "start with Follow Clipboard on: every picture copied shows by itself",
     [](TCommandLine &line, const std::string &) { line.FollowClipboard = true; }},
    {"--help", "-h", nullptr, "show this help and exit",
     [](TCommandLine &line, const std::string &) { SetMode(line, TRunMode::Help); }},
    {"--version", nullptr, nullptr, "show the version and exit",
     [](TCommandLine &line, const std::string &) { SetMode(line, TRunMode::Version); }},
};

// Names must match exactly; abbreviations are not completed. The result points into the given
// table and is valid only as long as that table is unchanged; it is null when no row matches. The
// Short test must come first, since a string cannot be compared with a null pointer.
const TOption *FindOption(const std::vector<TOption> &options, const std::string &name)
{
    for (const TOption &option : options)
        if (name == option.Name || (option.Short && name == option.Short))
            return &option;
    return nullptr;
}

// Starts from a fresh line, so a caller gets the message and none of the settings read before the
// error.
TCommandLine Failure(std::string error)
{
    TCommandLine line;
    line.Error = "tessellon: " + std::move(error);
    return line;
}

} // namespace

// Parses with the built-in table, the one UsageText prints; the overload below takes any table.
TCommandLine ParseCommandLine(const std::vector<std::string> &args) { return ParseCommandLine(args, Options); }

// Works in two stages. The loop applies each option from left to right and returns at the first
// error. Only then are the options compared with the mode and with each other, so their order on
// the line does not matter.
TCommandLine ParseCommandLine(const std::vector<std::string> &args, const std::vector<TOption> &options)
{
    TCommandLine line;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // The size is tested before arg[0] is read, so an empty argument counts as an input as
        // well.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            // "-" alone is a positional argument, as for most tools.
            line.Inputs.push_back(arg);
            continue;
        }
        // Reached only for the first "--"; a later one is an input, because optionsEnded is tested
        // above. This lets a file whose name starts with a dash be given.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Only long options can carry a value after an equals sign: "--size=640x480" is looked up
        // as "--size", while "-h=1" is looked up whole and is unknown. Without an equals sign npos
        // makes substr take the whole argument.
        const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        const std::string name = arg.substr(0, equals);
        const TOption *option = FindOption(options, name);
        if (!option)
            return Failure("unknown option '" + name + "'");
        std::string value;
        if (option->Value) {
            // The split is at the first equals sign, so "--junit=a=b" gives "a=b". Otherwise the
            // next argument is used up whatever it looks like, even "--" or another option's name;
            // ++i keeps the loop from reading it again.
            if (equals != std::string::npos)
                value = arg.substr(equals + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                return Failure("option '" + name + "' needs a value (" + option->Value + ")");
        } else if (equals != std::string::npos) {
            return Failure("option '" + name + "' takes no value");
        }
        // The functions return nothing and report trouble through line.Error, so it has to be
        // tested before the next option can overwrite it.
        option->Apply(line, value);
        if (!line.Error.empty())
            return Failure(line.Error);
    }
    // Help and version answer whatever else is asked for.
    if (line.Mode == TRunMode::Help || line.Mode == TRunMode::Version) {
        // A fresh line drops every other setting and skips the tests below, so "--help --json" is
        // fine. An error inside the loop still comes first: "--help --jobs 0" fails.
        TCommandLine answer;
        answer.Mode = line.Mode;
        return answer;
    }

    if (line.Json && line.Mode != TRunMode::Seams && line.Mode != TRunMode::Check)
        return Failure("--json goes with --seams or --check");
    if (line.CheckOptions && line.Mode != TRunMode::Check)
        return Failure("--max-seam, --max-repetition, --jobs, --shard and --junit go with --check");
    if (line.RenderOptions && line.Mode != TRunMode::Render)
        return Failure("--view, --size, --scale, --tiles, --filter, --offset, --mirror, --alpha, --exposure, --lit, "
                       "--light and --normal-y go with --render");
    const bool difference = line.Render.State.Difference;
    if (difference && line.Mode != TRunMode::Render)
        return Failure("--difference goes with --render");
    if (difference && line.Previous.empty())
        return Failure("--difference needs --previous OLDFILE");
    // With --render, --previous is allowed only together with --difference. The difference flag
    // alone is enough here, because --difference without --render was refused above.
    if (!line.Previous.empty() && line.Mode != TRunMode::Seams && !difference)
        return Failure("--previous goes with --seams or with --render --difference");
    // Copied only after the tests, so the render settings hold a name only for --seams or for a
    // difference that passed them.
    line.Render.Previous = line.Previous;
    if (line.FollowClipboard && line.Mode != TRunMode::Window)
        return Failure("--follow-clipboard is for the window");
    switch (line.Mode) {
    case TRunMode::Seams:
        if (line.Inputs.empty())
            return Failure("--seams needs at least one FILE");
        break;
    case TRunMode::Render:
        if (line.Inputs.empty())
            return Failure("--render needs at least one FILE");
        break;
    case TRunMode::Check:
        if (line.Inputs.empty())
            return Failure("--check needs at least one PATH");
        break;
    case TRunMode::Window:
        if (line.Inputs.size() > 1)
            return Failure("the window shows one FILE; " + std::to_string(line.Inputs.size()) + " were given");
        // Only window mode fills File; the report modes leave their files in Inputs. With no input
        // at all File keeps its default.
        if (!line.Inputs.empty())
            line.File = line.Inputs.front();
        break;
    default:
        break;
    }
    return line;
}

// Goes over the table twice: first to build the left column and find its widest entry, then to
// print each entry padded to that width with its help text.
std::string UsageText()
{
    std::string text = "Usage: tessellon [OPTIONS] [FILE]\n"
                       "       tessellon --render OUT.png [RENDER OPTIONS] FILE\n"
                       "       tessellon --render OUTDIR/ [RENDER OPTIONS] FILE...\n"
                       "       tessellon --render OUT.png --difference --previous OLDFILE FILE\n"
                       "       tessellon --seams [--json] [--previous OLDFILE] FILE...\n"
                       "       tessellon --check [--json] [--junit FILE] [CHECK OPTIONS] PATH...\n"
                       "\n"
                       "Shows a texture tiled edge to edge: flat, on a wall or on a floor. Paste a\n"
                       "picture with Ctrl+V in the window, or name a picture FILE.\n"
                       "\n"
                       "Options:\n";
    size_t width = 0;
    std::vector<std::string> heads;
    for (const TOption &option : Options) {
        // The four blanks stand in for "-h, ", so the long names line up whether or not there is a
        // short one.
        std::string head = option.Short ? std::string(option.Short) + ", " + option.Name
                                        : std::string("    ") + option.Name;
        if (option.Value)
            head += std::string(" ") + option.Value;
        width = std::max(width, head.size());
        heads.push_back(std::move(head));
    }
    // heads and Options share one index, so the first loop must add exactly one head per row.
    // width is the largest size, so the subtraction cannot wrap below zero. The widest head, that
    // of --alpha, has 41 characters; "-h, --help" has 10 and gets 41 - 10 + 2 = 33 blanks.
    for (size_t i = 0; i < heads.size(); ++i)
        text += "  " + heads[i] + std::string(width - heads[i].size() + 2, ' ') + Options[i].Help + "\n";
    text += "\n"
            "Exit status: 0 on success, 1 when an input or the display fails, 2 for a\n"
            "wrong command line.\n";
    return text;
}

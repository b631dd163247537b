/*
 * Turns the program's arguments into one TCommandLine and writes the help text, both from the same
 * option table. Each table entry carries a function that writes its effect into the result, so the
 * loop in the parser knows no option but the bare "--" by name. Arguments are read left to right,
 * and the checks that depend on the whole line come after the loop. The first mistake ends the
 * parse with a result whose Error is set; nothing is printed here.
 */
#include "app/CommandLine.h"

#include <algorithm>

const char *const UsageHint = "Try 'tessellon --help' for more information.";
const char *const VersionText = "Texture Tessellon 1.0";

namespace {

// Help wins over version, and both over any other mode, wherever they
// stand on the line.
void SetMode(TCommandLine &line, TRunMode mode)
{
    if (line.Mode == TRunMode::Help || (line.Mode == TRunMode::Version && mode != TRunMode::Help))
        return;
    line.Mode = mode;
}

// An entry with a null Value takes no argument, and a null Short means there is no short form.
// UsageText lists the options in this order, so moving an entry moves its help line.
const std::vector<TOption> Options = {
    {"--seams", nullptr, nullptr,
     "print each FILE's seam scores (x, y) and exit",
     [](TCommandLine &line, const std::string &) { SetMode(line, TRunMode::Seams); }},
    {"--json", nullptr, nullptr, "with --seams: print a JSON array instead",
     [](TCommandLine &line, const std::string &) { line.Json = true; }},
    {"--help", "-h", nullptr, "show this help and exit",
     [](TCommandLine &line, const std::string &) { SetMode(line, TRunMode::Help); }},
    {"--version", nullptr, nullptr, "show the version and exit",
     [](TCommandLine &line, const std::string &) { SetMode(line, TRunMode::Version); }},
};

const TOption *FindOption(const std::vector<TOption> &options, const std::string &name)
{
    for (const TOption &option : options)
        if (name == option.Name || (option.Short && name == option.Short))
            return &option;
    return nullptr;
}

TCommandLine Failure(std::string error)
{
    TCommandLine line;
    line.Error = "tessellon: " + std::move(error);
    return line;
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string> &args) { return ParseCommandLine(args, Options); }

TCommandLine ParseCommandLine(const std::vector<std::string> &args, const std::vector<TOption> &options)
{
    TCommandLine line;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            // "-" alone is a positional argument, as for most tools.
            line.Inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Only arguments that begin with "--" are split at '='. For --json=1 equals is 6 and the
        // name is --json; for -h=1 equals stays npos, substr takes the whole argument and the
        // lookup fails on "-h=1".
        const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        const std::string name = arg.substr(0, equals);
        const TOption *option = FindOption(options, name);
        if (!option)
            return Failure("unknown option '" + name + "'");
        std::string value;
        // Text after '=' is the value, even when it is empty. Otherwise the next argument is
        // consumed by the ++i, whatever it begins with, so the loop does not read it again as an
        // option or input.
        if (option->Value) {
            if (equals != std::string::npos)
                value = arg.substr(equals + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                return Failure("option '" + name + "' needs a value (" + option->Value + ")");
        } else if (equals != std::string::npos) {
            return Failure("option '" + name + "' takes no value");
        }
        option->Apply(line, value);
    }
    // Help and version answer whatever else is asked for.
    if (line.Mode == TRunMode::Help || line.Mode == TRunMode::Version) {
        // Only the mode is copied, so files and --json beside --help skip the checks below. An
        // unknown option has already failed inside the loop, with --help or without.
        TCommandLine answer;
        answer.Mode = line.Mode;
        return answer;
    }

    if (line.Json && line.Mode != TRunMode::Seams)
        return Failure("--json goes with --seams");
    switch (line.Mode) {
    case TRunMode::Seams:
        if (line.Inputs.empty())
            return Failure("--seams needs at least one FILE");
        break;
    case TRunMode::Window:
        if (line.Inputs.size() > 1)
            return Failure("the window shows one FILE; " + std::to_string(line.Inputs.size()) + " were given");
        if (!line.Inputs.empty())
            line.File = line.Inputs.front();
        break;
    default:
        break;
    }
    return line;
}

std::string UsageText()
{
    std::string text = "Usage: tessellon [OPTIONS] [FILE]\n"
                       "       tessellon --seams [--json] FILE...\n"
                       "\n"
                       "Shows a texture tiled edge to edge: flat, on a wall or on a floor. Paste a\n"
                       "picture with Ctrl+V in the window, or name a picture FILE.\n"
                       "\n"
                       "Options:\n";
    size_t width = 0;
    std::vector<std::string> heads;
    for (const TOption &option : Options) {
        // Four spaces stand in for "-h, " so that the long names line up.
        std::string head = option.Short ? std::string(option.Short) + ", " + option.Name
                                        : std::string("    ") + option.Name;
        if (option.Value)
            head += std::string(" ") + option.Value;
        width = std::max(width, head.size());
        heads.push_back(std::move(head));
    }
    // heads and Options share their index. The longest head is "    --version" with 13 characters,
    // so "-h, --help" with 10 is followed by 13 - 10 + 2 = 5 spaces.
    for (size_t i = 0; i < heads.size(); ++i)
        text += "  " + heads[i] + std::string(width - heads[i].size() + 2, ' ') + Options[i].Help + "\n";
    text += "\n"
            "Exit status: 0 on success, 1 when an input or the display fails, 2 for a\n"
            "wrong command line.\n";
    return text;
}

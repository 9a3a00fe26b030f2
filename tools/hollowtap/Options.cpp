#include "Options.hpp"

#include <cctype>

#include "CliError.hpp"
#include "OutputFormat.hpp"

namespace hollowtap {

namespace {

struct CommandName {
    Command command;
    const char* name;
};
constexpr CommandName kCommandNames[] = {{Command::Render, "render"},
                                         {Command::Demo, "demo"},
                                         {Command::Params, "params"},
                                         {Command::Programs, "programs"}};

std::optional<Command> commandNamed(const std::string& name)
{
    for (const CommandName& entry : kCommandNames)
        if (name == entry.name)
            return entry.command;
    return std::nullopt;
}

bool isHelpOption(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

const char* const kOverview =
    "Usage: hollowtap COMMAND [ARGUMENTS]\n"
    "\n"
    "  render TRACK [--sidechain LEAD] -o OUT [OPTIONS]\n"
    "                    duck TRACK whenever LEAD rises above the threshold, and write OUT\n"
    "  demo [DIR]        synthesise a kick, bass and pad scene and duck it (DIR: hollowtap-demo)\n"
    "  params            the parameters that --set takes, with their ranges\n"
    "  programs          the six factory programs\n"
    "  help COMMAND      help on one command (as does COMMAND --help)\n"
    "  --version         the version\n"
    "\n"
    "Exit status: 0 done, 1 failed (nothing written), 2 malformed command line,\n"
    "128+N stopped by signal N (130 for Ctrl-C).\n";

std::string renderHelp()
{
    return "Usage: hollowtap render TRACK [--sidechain LEAD] -o OUT [OPTIONS]\n"
           "\n"
           "Ducks TRACK through the Tavelin Hollowtap plug-in whenever LEAD rises above the threshold,\n"
           "and writes OUT. Without --sidechain the detector listens to TRACK itself.\n"
           "\n"
           "  --sidechain LEAD          the file that drives the detector (resampled, padded or cut to "
           "TRACK)\n"
           "  -o, --output OUT          the file to write; its extension names the format:\n"
           "                            " +
           writableExtensions() +
           "\n"
           "  --program N|NAME          start from factory program 1 to 6, by number or name\n"
           "                            (\"voz/instrumental\", \"bombeo\"); see hollowtap programs\n"
           "  --set SYMBOL=VALUE        then set one parameter; repeat as needed; see hollowtap params\n"
           "  --source track|sidechain  what the detector listens to (--set source=1 or 0)\n"
           "  --plot PICTURE.png        draw the levels and the gain reduction over time\n"
           "  --json                    print the summary as one JSON object\n"
           "  --force                   replace an existing OUT or picture (regular files only)\n"
           "  --accept-damaged          render what decodes from a damaged input instead of failing\n"
           "  --plugin PATH             the Tavelin-Hollowtap.vst3 bundle to render with\n"
           "  -h, --help                this help\n"
           "  --                        end of options: the next argument is TRACK, even if it\n"
           "                            starts with \"-\"\n"
           "\n"
           "Exit status: 0 rendered, 1 failed (nothing written), 2 malformed command line,\n"
           "128+N stopped by signal N (130 for Ctrl-C). Guide: docs/hollowtap.md\n";
}

const char* const kDemoHelp =
    "Usage: hollowtap demo [DIR] [--plugin PATH]\n"
    "\n"
    "Synthesises a 12-second scene (a bass line and a pad, a kick entering after two bars), ducks it\n"
    "with program \"01 - Kick / 808\" and writes lead-kick.wav, track-dry.wav, track-ducked.wav,\n"
    "mix-dry.wav, mix-ducked.wav and ducking.png into DIR (default hollowtap-demo), replacing them\n"
    "if they are there.\n";

const char* const kParamsHelp =
    "Usage: hollowtap params\n"
    "\n"
    "Lists the symbols that --set takes, the plug-in's own caption and its meaning, unit, range and\n"
    "default, and the plug-in's read-only meters.\n";

const char* const kProgramsHelp =
    "Usage: hollowtap programs\n"
    "\n"
    "Lists the six factory programs with their main values; choose one with --program.\n";

struct Cursor {
    const std::vector<std::string>& args;
    size_t next = 1;
    bool optionsEnded = false; // after "--"

    bool done() const { return next >= args.size(); }

    // The value of an option given as "--name VALUE" or "--name=VALUE".
    std::string valueOf(const std::string& option, const std::string& inlineValue, bool hasInline)
    {
        if (hasInline)
            return inlineValue;
        if (done())
            throw usageError(option + " needs a value");
        return args[next++];
    }
};

bool isOption(const Cursor& cursor, const std::string& arg)
{
    return !cursor.optionsEnded && arg.size() >= 2 && arg[0] == '-';
}

bool endsWithPng(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string extension = path.substr(path.size() - 4);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".png";
}

void checkRenderNames(const Options& options)
{
    if (options.trackPath == "-" || options.sidechainPath == "-")
        throw usageError(
            "hollowtap reads files, not standard input; give a file name (./- for a file named \"-\")");
    if (options.outputPath == "-" || options.plotPath == "-")
        throw usageError(
            "hollowtap writes files, not standard output; give a file name (./- for a file named \"-\")");
    if (!isWritableAudioName(options.outputPath))
        throw usageError("cannot write \"" + options.outputPath + "\": hollowtap writes " +
                         writableExtensions());
    if (options.plotPath && !endsWithPng(*options.plotPath))
        throw usageError("--plot draws a PNG picture: give a name ending in .png, not \"" +
                         *options.plotPath + "\"");
}

void parseRender(Cursor& cursor, Options& options)
{
    bool haveTrack = false;
    while (!cursor.done()) {
        const std::string arg = cursor.args[cursor.next++];
        if (!isOption(cursor, arg)) {
            if (haveTrack)
                throw usageError("unexpected argument \"" + arg + "\"; render takes one TRACK");
            options.trackPath = arg;
            haveTrack = true;
            continue;
        }
        if (arg == "--") {
            cursor.optionsEnded = true;
            continue;
        }
        const auto equals = arg.find('=');
        const bool hasInline = arg.rfind("--", 0) == 0 && equals != std::string::npos;
        const std::string name = hasInline ? arg.substr(0, equals) : arg;
        const std::string inlineValue = hasInline ? arg.substr(equals + 1) : std::string();
        const auto value = [&] { return cursor.valueOf(name, inlineValue, hasInline); };
        // A file named twice is a mistake in the line, not a choice of the last one.
        const auto fileName = [&](bool given) {
            if (given)
                throw usageError(name + " is given twice; render takes one");
            return value();
        };

        if (name == "--sidechain")
            options.sidechainPath = fileName(options.sidechainPath.has_value());
        else if (name == "-o" || name == "--output")
            options.outputPath = fileName(!options.outputPath.empty());
        else if (name == "--program")
            options.program = value();
        else if (name == "--set")
            options.assignments.push_back(value());
        else if (name == "--plot")
            options.plotPath = fileName(options.plotPath.has_value());
        else if (name == "--plugin")
            options.pluginPath = fileName(!options.pluginPath.empty());
        else if (name == "--source") {
            const std::string source = value();
            if (source == "track")
                options.source = DetectorSource::Track;
            else if (source == "sidechain")
                options.source = DetectorSource::Sidechain;
            else
                throw usageError("--source takes \"track\" or \"sidechain\", not \"" + source + "\"");
        } else if (name == "--json" && !hasInline)
            options.json = true;
        else if (name == "--force" && !hasInline)
            options.force = true;
        else if (name == "--accept-damaged" && !hasInline)
            options.acceptDamaged = true;
        else
            throw usageError("unknown option \"" + arg + "\" for render");
    }
    if (!haveTrack)
        throw usageError("render needs a TRACK file");
    if (options.outputPath.empty())
        throw usageError("render needs an output file: -o OUT");
    if (options.source == DetectorSource::Sidechain && !options.sidechainPath)
        throw usageError("--source sidechain needs --sidechain LEAD");
    checkRenderNames(options);
}

void parseDemo(Cursor& cursor, Options& options)
{
    bool haveFolder = false;
    while (!cursor.done()) {
        const std::string arg = cursor.args[cursor.next++];
        if (isOption(cursor, arg) && arg == "--") {
            cursor.optionsEnded = true;
        } else if (isOption(cursor, arg) && (arg == "--plugin" || arg.rfind("--plugin=", 0) == 0)) {
            const bool hasInline = arg.size() > 8;
            options.pluginPath =
                cursor.valueOf("--plugin", hasInline ? arg.substr(9) : std::string(), hasInline);
        } else if (isOption(cursor, arg)) {
            throw usageError("unknown option \"" + arg + "\" for demo");
        } else if (haveFolder) {
            throw usageError("unexpected argument \"" + arg + "\"; demo takes one DIR");
        } else {
            options.demoFolder = arg;
            haveFolder = true;
        }
    }
}

void expectNoMore(const Cursor& cursor, const std::string& command)
{
    if (!cursor.done())
        throw usageError(command + " takes no arguments, got \"" + cursor.args[cursor.next] + "\"");
}

Options helpOn(std::optional<Command> topic)
{
    Options options;
    options.command = Command::Help;
    options.helpTopic = topic;
    options.helpAsked = true;
    return options;
}

} // namespace

std::string helpText(std::optional<Command> topic)
{
    if (!topic)
        return kOverview;
    switch (*topic) {
    case Command::Render:
        return renderHelp();
    case Command::Demo:
        return kDemoHelp;
    case Command::Params:
        return kParamsHelp;
    case Command::Programs:
        return kProgramsHelp;
    default:
        return kOverview;
    }
}

std::string commandName(const std::vector<std::string>& args)
{
    return !args.empty() && commandNamed(args[0]) ? args[0] : std::string();
}

Options parseOptions(const std::vector<std::string>& args)
{
    if (args.empty())
        return Options{};
    const std::string& first = args[0];
    if (isHelpOption(first) || first == "help") {
        if (args.size() == 1)
            return helpOn(std::nullopt);
        const auto topic = commandNamed(args[1]);
        if (!topic || args.size() > 2)
            throw usageError("help takes one of render, demo, params or programs, not \"" + args[1] + "\"");
        return helpOn(topic);
    }
    if (first == "--version") {
        if (args.size() > 1)
            throw usageError("--version takes no arguments, got \"" + args[1] + "\"");
        Options options;
        options.command = Command::Version;
        return options;
    }
    const auto command = commandNamed(first);
    if (!command)
        throw usageError("unknown command \"" + first + "\"; use render, demo, params or programs");
    // Help anywhere before "--" wins over everything else on the line.
    for (size_t i = 1; i < args.size() && args[i] != "--"; ++i)
        if (isHelpOption(args[i]))
            return helpOn(command);

    Options options;
    options.command = *command;
    Cursor cursor{args};
    if (*command == Command::Render)
        parseRender(cursor, options);
    else if (*command == Command::Demo)
        parseDemo(cursor, options);
    else
        expectNoMore(cursor, first);
    return options;
}

} // namespace hollowtap

#include "Options.hpp"

#include "CliError.hpp"

namespace hollowtap {

const char* const kUsage =
    "Usage:\n"
    "  hollowtap render TRACK [--sidechain LEAD] -o OUT [--program N|NAME] [--set SYMBOL=VALUE ...]\n"
    "                  [--source track|sidechain] [--plot OUT.png] [--json] [--force] [--plugin PATH]\n"
    "      Ducks TRACK whenever LEAD rises above the threshold, through the Tavelin Hollowtap plug-in.\n"
    "      Without --sidechain the detector listens to TRACK itself. OUT keeps TRACK's format unless\n"
    "      its extension names another (.wav .aiff .flac .ogg); an existing OUT needs --force.\n"
    "  hollowtap demo [DIR]        synthesise a kick, bass and pad scene and duck it (default DIR: "
    "hollowtap-demo)\n"
    "  hollowtap params            list the parameters that --set takes\n"
    "  hollowtap programs          list the six factory programs\n"
    "The plug-in is found through --plugin PATH, $HOLLOWTAP_PLUGIN, this build, or ~/.vst3.\n";

namespace {

struct Cursor {
    const std::vector<std::string>& args;
    size_t next = 1;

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

void parseRender(Cursor& cursor, Options& options)
{
    bool haveTrack = false;
    while (!cursor.done()) {
        const std::string arg = cursor.args[cursor.next++];
        if (arg.size() < 2 || arg[0] != '-') {
            if (haveTrack)
                throw usageError("unexpected argument \"" + arg + "\"; render takes one TRACK");
            options.trackPath = arg;
            haveTrack = true;
            continue;
        }
        const auto equals = arg.find('=');
        const bool hasInline = arg.rfind("--", 0) == 0 && equals != std::string::npos;
        const std::string name = hasInline ? arg.substr(0, equals) : arg;
        const std::string inlineValue = hasInline ? arg.substr(equals + 1) : std::string();
        const auto value = [&] { return cursor.valueOf(name, inlineValue, hasInline); };

        if (name == "--sidechain")
            options.sidechainPath = value();
        else if (name == "-o" || name == "--output")
            options.outputPath = value();
        else if (name == "--program")
            options.program = value();
        else if (name == "--set")
            options.assignments.push_back(value());
        else if (name == "--plot")
            options.plotPath = value();
        else if (name == "--plugin")
            options.pluginPath = value();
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
        else
            throw usageError("unknown option \"" + arg + "\" for render");
    }
    if (!haveTrack)
        throw usageError("render needs a TRACK file");
    if (options.outputPath.empty())
        throw usageError("render needs an output file: -o OUT");
    if (options.source == DetectorSource::Sidechain && !options.sidechainPath)
        throw usageError("--source sidechain needs --sidechain LEAD");
}

void parseDemo(Cursor& cursor, Options& options)
{
    bool haveFolder = false;
    while (!cursor.done()) {
        const std::string arg = cursor.args[cursor.next++];
        if (arg == "--plugin" || arg.rfind("--plugin=", 0) == 0) {
            const bool hasInline = arg.size() > 8;
            options.pluginPath =
                cursor.valueOf("--plugin", hasInline ? arg.substr(9) : std::string(), hasInline);
        } else if (arg.size() >= 2 && arg[0] == '-') {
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

} // namespace

Options parseOptions(const std::vector<std::string>& args)
{
    Options options;
    if (args.empty())
        return options;
    Cursor cursor{args};
    const std::string& command = args[0];
    if (command == "render") {
        options.command = Command::Render;
        parseRender(cursor, options);
    } else if (command == "demo") {
        options.command = Command::Demo;
        parseDemo(cursor, options);
    } else if (command == "params") {
        options.command = Command::Params;
        expectNoMore(cursor, command);
    } else if (command == "programs") {
        options.command = Command::Programs;
        expectNoMore(cursor, command);
    } else if (command == "help" || command == "--help" || command == "-h") {
        options.command = Command::Help;
    } else if (command == "--version") {
        options.command = Command::Version;
    } else {
        throw usageError("unknown command \"" + command + "\"; use render, demo, params or programs");
    }
    return options;
}

} // namespace hollowtap

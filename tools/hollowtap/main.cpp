// hollowtap: renders audio files through the Tavelin Hollowtap plug-in.
#include <new>
#include <string>
#include <vector>

#include "CliError.hpp"
#include "Commands.hpp"
#include "LibraryMessages.hpp"
#include "SignalCleanup.hpp"
#include "StandardStreams.hpp"

int main(int argc, char** argv)
{
    using namespace hollowtap;
    installSignalCleanup();
    relayLibraryMessages();
    // Whatever the way out, the libraries' last lines are passed on first.
    struct LibraryMessagesEnd {
        ~LibraryMessagesEnd() { endLibraryMessages(); }
    } const libraryMessagesEnd;
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        const Options options = parseOptions(args);
        switch (options.command) {
        case Command::Render:
            return runRender(options);
        case Command::Demo:
            return runDemo(options);
        case Command::Params:
            return printParameters();
        case Command::Programs:
            return printPrograms();
        case Command::Version:
            writeStandardOutput(std::string("hollowtap ") + HOLLOWTAP_VERSION + "\n");
            return kExitOk;
        case Command::Help:
            if (!options.helpAsked)
                throw usageError("no command given");
            writeStandardOutput(helpText(options.helpTopic));
            return kExitOk;
        }
    } catch (const CliError& error) {
        if (error.status() == kExitUsage) {
            const std::string command = commandName(args);
            tellUser("error", error.what() + std::string(" (see hollowtap ") +
                                  (command.empty() ? "--help" : command + " --help") + ")");
        } else {
            tellUser("error", error.what() + writtenFilesText());
        }
        return error.status();
    } catch (const std::bad_alloc&) {
        tellUser("error", "out of memory" + writtenFilesText());
    } catch (const std::exception& error) {
        tellUser("error", error.what() + writtenFilesText());
    }
    return kExitFailure;
}

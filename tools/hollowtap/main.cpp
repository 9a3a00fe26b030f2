// hollowtap: renders audio files through the Tavelin Hollowtap plug-in.
#include <iostream>
#include <string>
#include <vector>

#include "CliError.hpp"
#include "Commands.hpp"
#include "Interrupt.hpp"

int main(int argc, char** argv)
{
    using namespace hollowtap;
    try {
        const Options options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
        installInterruptHandler();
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
            std::cout << "hollowtap " << HOLLOWTAP_VERSION << '\n';
            return kExitOk;
        case Command::Help:
            std::cout << kUsage;
            return argc > 1 ? kExitOk : kExitUsage;
        }
    } catch (const CliError& error) {
        std::cerr << "hollowtap: error: " << error.what()
                  << (error.status() == kExitUsage ? " (see hollowtap --help)\n" : "\n");
        return error.status();
    } catch (const std::exception& error) {
        std::cerr << "hollowtap: error: " << error.what() << '\n';
        return kExitFailure;
    }
    return kExitFailure;
}

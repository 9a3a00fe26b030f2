// `hollowtap params` and `hollowtap programs`: the plug-in's own tables, as text.
#include <cstdarg>
#include <cstdio>

#include "CliError.hpp"
#include "Commands.hpp"
#include "FactoryPrograms.hpp"
#include "ParameterMeanings.hpp"
#include "StandardStreams.hpp"

namespace hollowtap {

using namespace tavelin;

namespace {

__attribute__((format(printf, 1, 2))) std::string formatted(const char* pattern, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

constexpr const char* kParameterRow = "%-14s %-20s %-52s %-4s %7g %7g %7g\n";

} // namespace

int printParameters()
{
    std::string text = formatted("%-14s %-20s %-52s %-4s %7s %7s %7s\n", "symbol", "caption", "meaning",
                                 "unit", "min", "max", "default");
    for (uint32_t i = 0; i < kParameterCount; ++i) {
        if (i == kInputParameterCount)
            text += "\nRead-only meters, which the plug-in reports and --set does not take:\n";
        const ParameterInfo& param = kParameterTable[i];
        text += formatted(kParameterRow, param.symbol, param.name, kParameterMeanings[i], param.unit,
                          static_cast<double>(param.min), static_cast<double>(param.max),
                          static_cast<double>(param.def));
    }
    text += "\nSymbols may be written in any case: --set Threshold=-30 is --set threshold=-30.\n";
    writeStandardOutput(text);
    return kExitOk;
}

int printPrograms()
{
    constexpr uint32_t kShown[] = {kFrequency, kWidth, kThreshold, kRatio, kDepth, kAttack, kHold, kRelease};
    std::string text = formatted("%-2s %-30s", "N", "name");
    for (uint32_t index : kShown)
        text += formatted(" %9s", kParameterTable[index].symbol);
    text += "  cut\n";
    for (uint32_t p = 0; p < kProgramCount; ++p) {
        text += formatted("%-2u %-30s", p + 1, kFactoryPrograms[p].name);
        for (uint32_t index : kShown)
            text += formatted(" %9g", static_cast<double>(kFactoryPrograms[p].values[index]));
        text += kFactoryPrograms[p].values[kMode] >= 0.5f ? "  whole band\n" : "  bell\n";
    }
    text += "\nChoose one with --program N or --program NAME: the name in any case, with or without its\n"
            "number, spaces around \"/\" as you like, or just its start (\"voz/instrumental\", \"bombeo\").\n"
            "--set changes single values after it.\n";
    writeStandardOutput(text);
    return kExitOk;
}

} // namespace hollowtap

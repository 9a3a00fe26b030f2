#include "Settings.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "CliError.hpp"

namespace hollowtap {

using namespace tavelin;

namespace {

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A program's name without its "NN - " number.
std::string programTitle(const char* name)
{
    const std::string full = name;
    const auto dash = full.find(" - ");
    return dash == std::string::npos ? full : full.substr(dash + 3);
}

std::string formatNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string rangeText(const ParameterInfo& param)
{
    std::string text = formatNumber(param.min) + " to " + formatNumber(param.max);
    if (param.unit[0] != '\0')
        text += std::string(" ") + param.unit;
    return text;
}

// A finite number in the C format, nothing before or after it.
std::optional<double> parseNumber(const std::string& text)
{
    const std::string body = (!text.empty() && text[0] == '+') ? text.substr(1) : text;
    double value = 0.0;
    const char* end = body.data() + body.size();
    const auto [stop, error] = std::from_chars(body.data(), end, value);
    if (body.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

ControlValues ControlChoice::values() const
{
    ControlValues result{};
    for (uint32_t i = 0; i < kInputParameterCount; ++i)
        result[i] =
            program ? clampParameterValue(i, kFactoryPrograms[*program].values[i]) : kParameterTable[i].def;
    for (const ParameterAssignment& assignment : assignments)
        result[assignment.index] = assignment.value;
    return result;
}

std::string controlSymbolList()
{
    std::string list;
    for (uint32_t i = 0; i < kInputParameterCount; ++i)
        list += (i == 0 ? "" : ", ") + std::string(kParameterTable[i].symbol);
    return list;
}

std::string programNameList()
{
    std::string list;
    for (uint32_t i = 0; i < kProgramCount; ++i)
        list += (i == 0 ? "\"" : ", \"") + std::string(kFactoryPrograms[i].name) + "\"";
    return list;
}

uint32_t findProgram(const std::string& text)
{
    const std::string wanted = lowerCase(trimmed(text));
    if (const auto number = parseNumber(wanted)) {
        const double n = *number;
        if (n == std::floor(n) && n >= 1 && n <= kProgramCount)
            return static_cast<uint32_t>(n) - 1;
    }
    for (uint32_t i = 0; i < kProgramCount; ++i) {
        const char* name = kFactoryPrograms[i].name;
        if (!wanted.empty() && (wanted == lowerCase(name) || wanted == lowerCase(programTitle(name))))
            return i;
    }
    throw CliError("unknown program \"" + text + "\"; choose 1 to " + std::to_string(kProgramCount) +
                   " or one of " + programNameList());
}

uint32_t findControl(const std::string& symbol)
{
    for (uint32_t i = 0; i < kParameterCount; ++i) {
        if (symbol != kParameterTable[i].symbol)
            continue;
        if (isMeterParameter(i))
            throw CliError("\"" + symbol + "\" is a read-only meter; --set takes one of " +
                           controlSymbolList());
        return i;
    }
    throw CliError("unknown parameter \"" + symbol + "\"; --set takes one of " + controlSymbolList());
}

ParameterAssignment parseAssignment(const std::string& text, std::vector<std::string>& notices)
{
    const auto equals = text.find('=');
    if (equals == std::string::npos)
        throw CliError("--set needs SYMBOL=VALUE, got \"" + text + "\"");
    const std::string symbol = trimmed(text.substr(0, equals));
    const std::string valueText = trimmed(text.substr(equals + 1));
    const uint32_t index = findControl(symbol);
    const auto number = parseNumber(valueText);
    if (!number)
        throw CliError("--set " + symbol + ": \"" + valueText + "\" is not a number");

    const ParameterInfo& param = kParameterTable[index];
    // Single precision as a host sends it; the bound keeps the conversion defined.
    const float requested = static_cast<float>(std::clamp(*number, -1e30, 1e30));
    const float limited = clampParameterValue(index, requested);
    if (requested < param.min || requested > param.max)
        notices.push_back(symbol + "=" + valueText + " is outside " + rangeText(param) + "; limited to " +
                          formatNumber(limited));
    else if (limited != requested)
        notices.push_back(symbol + "=" + valueText + " is a switch; rounded to " + formatNumber(limited));
    return {index, limited};
}

} // namespace hollowtap

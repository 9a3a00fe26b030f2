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

// Lower case, runs of blanks as one space, and no space beside "-" or "/":
// "02 - Voz / instrumental" and "02-voz/INSTRUMENTAL" read alike.
std::string looseName(const std::string& text)
{
    std::string words;
    for (const char c : lowerCase(trimmed(text))) {
        const bool blank = c == ' ' || c == '\t';
        if (blank && (words.empty() || words.back() == ' '))
            continue;
        words += blank ? ' ' : c;
    }
    std::string result;
    for (size_t i = 0; i < words.size(); ++i) {
        const bool besideJoin = (i > 0 && (words[i - 1] == '-' || words[i - 1] == '/')) ||
                                (i + 1 < words.size() && (words[i + 1] == '-' || words[i + 1] == '/'));
        if (words[i] == ' ' && besideJoin)
            continue;
        result += words[i];
    }
    return result;
}

// A program's name without its "NN - " number.
std::string programTitle(const char* name)
{
    const std::string full = name;
    const auto dash = full.find(" - ");
    return dash == std::string::npos ? full : full.substr(dash + 3);
}

std::string rangeText(const ParameterInfo& param)
{
    std::string text = valueText(param.min) + " to " + valueText(param.max);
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

bool startsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

} // namespace

std::string valueText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
    return text;
}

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
    const std::string wanted = looseName(text);
    if (const auto number = parseNumber(wanted)) {
        const double n = *number;
        if (n == std::floor(n) && n >= 1 && n <= kProgramCount)
            return static_cast<uint32_t>(n) - 1;
    }
    std::vector<uint32_t> starting;
    for (uint32_t i = 0; i < kProgramCount && !wanted.empty(); ++i) {
        const std::string name = looseName(kFactoryPrograms[i].name);
        const std::string title = looseName(programTitle(kFactoryPrograms[i].name));
        if (wanted == name || wanted == title)
            return i;
        if (startsWith(name, wanted) || startsWith(title, wanted))
            starting.push_back(i);
    }
    if (starting.size() == 1)
        return starting.front();
    if (starting.empty())
        throw usageError("unknown program \"" + text + "\"; choose 1 to " + std::to_string(kProgramCount) +
                         " or one of " + programNameList());
    std::string candidates;
    for (const uint32_t i : starting)
        candidates += (candidates.empty() ? "\"" : ", \"") + std::string(kFactoryPrograms[i].name) + "\"";
    throw usageError("program \"" + text + "\" could be " + candidates +
                     "; give more of the name or its number");
}

uint32_t findControl(const std::string& symbol)
{
    const std::string wanted = lowerCase(symbol);
    for (uint32_t i = 0; i < kParameterCount; ++i) {
        if (wanted != kParameterTable[i].symbol)
            continue;
        if (isMeterParameter(i))
            throw usageError("\"" + symbol + "\" is a read-only meter; --set takes one of " +
                             controlSymbolList());
        return i;
    }
    throw usageError("unknown parameter \"" + symbol + "\"; --set takes one of " + controlSymbolList());
}

ParameterAssignment parseAssignment(const std::string& text, std::vector<std::string>& notices)
{
    const auto equals = text.find('=');
    if (equals == std::string::npos)
        throw usageError("--set needs SYMBOL=VALUE, got \"" + text + "\"");
    const uint32_t index = findControl(trimmed(text.substr(0, equals)));
    const char* symbol = kParameterTable[index].symbol;
    const std::string valueGiven = trimmed(text.substr(equals + 1));
    const auto number = parseNumber(valueGiven);
    if (!number)
        throw usageError(std::string("--set ") + symbol + ": \"" + valueGiven + "\" is not a number");

    const ParameterInfo& param = kParameterTable[index];
    // Single precision as a host sends it; the bound keeps the conversion defined.
    const float requested = static_cast<float>(std::clamp(*number, -1e30, 1e30));
    const float limited = clampParameterValue(index, requested);
    if (requested < param.min || requested > param.max)
        notices.push_back(std::string(symbol) + "=" + valueGiven + " is outside " + rangeText(param) +
                          "; limited to " + valueText(limited));
    else if (limited != requested)
        notices.push_back(std::string(symbol) + "=" + valueGiven + " is a switch; rounded to " +
                          valueText(limited));
    return {index, limited};
}

std::string settingsText(std::optional<uint32_t> program, const ControlValues& values)
{
    const ControlChoice start{program, {}, {}};
    const ControlValues base = start.values();
    std::string changed;
    for (uint32_t i = 0; i < kInputParameterCount; ++i)
        if (values[i] != base[i])
            changed += (changed.empty() ? "" : ", ") + std::string(kParameterTable[i].symbol) + "=" +
                       valueText(values[i]);
    std::string text = program ? "program \"" + std::string(kFactoryPrograms[*program].name) + "\""
                               : std::string("the plug-in's defaults");
    return changed.empty() ? text : text + "; " + changed;
}

} // namespace hollowtap

// Reads and writes the plug-in's project state as DPF stores it: texts
// separated by zero bytes, the program first, then symbol/value pairs between
// two markers, and a 0xfe terminator.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hollowtap::host::test {

struct ProjectState {
    std::string program;                                     // empty when absent
    std::vector<std::pair<std::string, std::string>> values; // in stored order

    const std::string* find(const std::string& symbol) const
    {
        for (const auto& [key, value] : values) {
            if (key == symbol)
                return &value;
        }
        return nullptr;
    }
};

inline std::vector<std::string> splitTexts(const std::vector<char>& bytes)
{
    std::vector<std::string> texts;
    std::string current;
    for (char c : bytes) {
        if (c == '\0') {
            texts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        texts.push_back(current);
    return texts;
}

inline ProjectState parseProjectState(const std::vector<char>& bytes)
{
    ProjectState state;
    const std::vector<std::string> texts = splitTexts(bytes);
    bool inParameters = false;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == "__dpf_program__" && i + 1 < texts.size()) {
            state.program = texts[++i];
        } else if (texts[i] == "__dpf_parameters_begin__") {
            inParameters = true;
        } else if (texts[i] == "__dpf_parameters_end__") {
            inParameters = false;
        } else if (inParameters && i + 1 < texts.size()) {
            state.values.emplace_back(texts[i], texts[i + 1]);
            ++i;
        }
    }
    return state;
}

inline std::vector<char> writeProjectState(const std::string& program,
                                           const std::vector<std::pair<std::string, std::string>>& values)
{
    std::vector<char> bytes;
    auto add = [&](const std::string& text) {
        // Char by char: GCC 12 takes a range insert here for an overflow.
        for (char c : text)
            bytes.push_back(c);
        bytes.push_back('\0');
    };
    if (!program.empty()) {
        add("__dpf_program__");
        add(program);
    }
    add("__dpf_parameters_begin__");
    for (const auto& [key, value] : values) {
        add(key);
        add(value);
    }
    add("__dpf_parameters_end__");
    bytes.push_back('\xfe');
    bytes.push_back('\0');
    return bytes;
}

// Bytes that are no project: empty, a lone terminator or zero, cut inside the
// first key, a long run of one byte, a marker without its pairs, and noise
// without a terminator. Loading any of them must change nothing.
inline std::vector<std::vector<char>> garbageStates()
{
    const std::vector<char> valid = writeProjectState("3", {{"mix", "10"}, {"threshold", "-50"}});
    std::vector<std::vector<char>> garbage = {
        {},
        {'\xfe'},
        {'\0'},
        std::vector<char>(valid.begin(), valid.begin() + 9), // inside the first key
        std::vector<char>(5000, 'x'),
        std::vector<char>(300, '\0'),
        {'_', '_', 'd', 'p', 'f', '\0', '\xff', '\xfe', '\0'},
    };
    uint32_t noise = 99u;
    std::vector<char> randomBytes(4096);
    for (char& c : randomBytes) {
        noise = noise * 1664525u + 1013904223u;
        c = static_cast<char>(noise >> 24);
        if (c == '\xfe')
            c = 'a';
    }
    garbage.push_back(randomBytes);
    return garbage;
}

} // namespace hollowtap::host::test

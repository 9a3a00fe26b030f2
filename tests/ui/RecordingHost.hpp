// An EditorHost that records every call, in order, for the gesture tests.
#pragma once

#include "EditorModel.hpp"

#include <cstdint>
#include <string>
#include <vector>

struct HostCall {
    enum Kind { Begin, Set, Repaint, End } kind;
    uint32_t index; // 0 for Repaint
    float value;    // only for Set

    bool operator==(const HostCall& o) const
    {
        return kind == o.kind && index == o.index && (kind != Set || value == o.value);
    }
};

std::ostream& operator<<(std::ostream& os, const HostCall& c);

class RecordingHost : public tavelin::EditorHost {
public:
    void editParameter(uint32_t index, bool started) override
    {
        calls.push_back({started ? HostCall::Begin : HostCall::End, index, 0.0f});
    }
    void setParameterValue(uint32_t index, float value) override
    {
        calls.push_back({HostCall::Set, index, value});
    }
    void repaint() override { calls.push_back({HostCall::Repaint, 0, 0.0f}); }

    int count(HostCall::Kind kind) const
    {
        int n = 0;
        for (const HostCall& c : calls)
            n += c.kind == kind;
        return n;
    }

    std::vector<HostCall> calls;
};

// The four calls of one complete gesture that sets `index` to `value`.
inline std::vector<HostCall> completeGesture(uint32_t index, float value)
{
    return {{HostCall::Begin, index, 0},
            {HostCall::Set, index, value},
            {HostCall::Repaint, 0, 0},
            {HostCall::End, index, 0}};
}

#include "EngineAgreement.hpp"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "PlainEngine.hpp"

namespace tavelin::testing {

namespace {

template <typename T> bool sameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string describe(const char* what, double engine, double plain)
{
    char text[200];
    std::snprintf(text, sizeof text, "%s: engine %.17g (%a), plain %.17g (%a)", what, engine, engine, plain,
                  plain);
    return text;
}

// Every public field, named; the block's outputs are compared before these.
std::string firstStateDifference(const DuckingEngine& e, const DuckingEngine& p)
{
    const std::pair<const char*, std::pair<double, double>> fields[] = {
        {"envelope", {e.envelope, p.envelope}},
        {"reductionDb", {e.reductionDb, p.reductionDb}},
        {"heldDb", {e.heldDb, p.heldDb}},
        {"holdSamples", {e.holdSamples, p.holdSamples}},
        {"mixSmooth", {e.mixSmooth, p.mixSmooth}},
        {"outputGainSmooth", {e.outputGainSmooth, p.outputGainSmooth}},
        {"zoneFrequencySmooth", {e.zoneFrequencySmooth, p.zoneFrequencySmooth}},
        {"zoneWidthSmooth", {e.zoneWidthSmooth, p.zoneWidthSmooth}},
        {"sampleCounter", {e.sampleCounter, p.sampleCounter}},
        {"keyFrequencySmooth", {e.keyFrequencySmooth, p.keyFrequencySmooth}},
        {"keyWidthSmooth", {e.keyWidthSmooth, p.keyWidthSmooth}},
        {"normalWeight", {e.normalWeight, p.normalWeight}},
        {"keyListenWeight", {e.keyListenWeight, p.keyListenWeight}},
        {"differenceWeight", {e.differenceWeight, p.differenceWeight}},
        {"fullBandWeight", {e.fullBandWeight, p.fullBandWeight}},
        {"meters.in_peak", {e.meters.in_peak, p.meters.in_peak}},
        {"meters.out_peak", {e.meters.out_peak, p.meters.out_peak}},
        {"meters.key_peak", {e.meters.key_peak, p.meters.key_peak}},
        {"meters.reduction", {e.meters.reduction, p.meters.reduction}},
    };
    for (const auto& [name, values] : fields)
        if (!sameBits(values.first, values.second))
            return describe(name, values.first, values.second);

    const std::pair<const char*, BandFilter DuckingEngine::*> filters[] = {
        {"cutLeft", &DuckingEngine::cutLeft},
        {"cutRight", &DuckingEngine::cutRight},
        {"keyLeft", &DuckingEngine::keyLeft},
        {"keyRight", &DuckingEngine::keyRight}};
    for (const auto& [name, member] : filters) {
        const BandFilter &fe = e.*member, &fp = p.*member;
        const std::pair<const char*, std::pair<double, double>> parts[] = {
            {"a1", {fe.a1, fp.a1}},          {"a2", {fe.a2, fp.a2}},
            {"a3", {fe.a3, fp.a3}},          {"k", {fe.k, fp.k}},
            {"m1", {fe.m1, fp.m1}},          {"ic1eq", {fe.ic1eq, fp.ic1eq}},
            {"ic2eq", {fe.ic2eq, fp.ic2eq}}, {"bandPass", {fe.bandPass, fp.bandPass}}};
        for (const auto& [part, values] : parts)
            if (!sameBits(values.first, values.second))
                return describe((std::string(name) + "." + part).c_str(), values.first, values.second);
    }
    return {};
}

// The block's outputs, then the state, against the plain engine's.
std::string firstDifference(const DuckingEngine& engine, const float* const* outputs,
                            const DuckingEngine& plain, const float* const* plainOutputs, uint32_t frames)
{
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            if (!sameBits(outputs[c][i], plainOutputs[c][i])) {
                const std::string what = "output " + std::string(c == 0 ? "left" : "right") + " at frame " +
                                         std::to_string(i) + " of " + std::to_string(frames);
                return describe(what.c_str(), outputs[c][i], plainOutputs[c][i]);
            }
    return firstStateDifference(engine, plain);
}

const char* nameOf(SignalPathBuild build)
{
    return build == SignalPathBuild::kAvx2 ? "AVX2" : "portable";
}

} // namespace

std::string processBoth(DuckingEngine& engine, const float* const* inputs, float* const* outputs,
                        uint32_t frames)
{
    // The outputs may be the inputs' memory: the plain engine reads a copy.
    std::vector<float> inputCopies[4];
    const float* copiedInputs[4] = {};
    for (int c = 0; c < 4; ++c)
        if (inputs != nullptr && inputs[c] != nullptr) {
            inputCopies[c].assign(inputs[c], inputs[c] + frames);
            copiedInputs[c] = inputCopies[c].data();
        }
    const float* const* plainInputs = inputs != nullptr ? copiedInputs : nullptr;
    std::vector<float> plainLeft(frames), plainRight(frames);
    float* plainOutputs[2] = {plainLeft.data(), plainRight.data()};

    const DuckingEngine before = engine;
    DuckingEngine plainState = engine;
    plain::process(plainState, plainInputs, plainOutputs, frames);
    engine.process(inputs, outputs, frames);
    const auto inBuild = [](const DuckingEngine& e, const std::string& difference) {
        return difference.empty()
                   ? difference
                   : std::string("in the ") + nameOf(e.signalPathBuild()) + " build, " + difference;
    };
    if (std::string d = firstDifference(engine, outputs, plainState, plainOutputs, frames); !d.empty())
        return inBuild(engine, d);

    // Every other build of the signal path this processor runs, from the same state.
    for (const SignalPathBuild build : {SignalPathBuild::kPortable, SignalPathBuild::kAvx2}) {
        if (build == engine.signalPathBuild() || !canRun(build))
            continue;
        DuckingEngine other = before;
        other.useSignalPathBuild(build);
        std::vector<float> left(frames), right(frames);
        float* otherOutputs[2] = {left.data(), right.data()};
        other.process(plainInputs, otherOutputs, frames);
        if (std::string d = firstDifference(other, otherOutputs, plainState, plainOutputs, frames);
            !d.empty())
            return inBuild(other, d);
    }
    return {};
}

} // namespace tavelin::testing

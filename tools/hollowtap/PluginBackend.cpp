// Renders through the built VST3 bundle with the project's host, driven as a
// DAW bounces a track offline: so a file sounds exactly as in a session.
#include "CliError.hpp"
#include "ParameterTable.hpp"
#include "RenderBackend.hpp"
#include "Vst3Host.hpp"

namespace hollowtap {

namespace {

using host::kParameterIdOffset;

class PluginBackend final : public RenderBackend {
public:
    PluginBackend(std::string bundlePath, std::unique_ptr<host::PluginInstance> plugin)
        : fBundlePath(std::move(bundlePath)), fPlugin(std::move(plugin))
    {
        // No editor is open: the meters need not travel back to the controller.
        fPlugin->forwardOutputsToController = false;
    }

    ~PluginBackend() override { fPlugin->stop(); }

    std::string description() const override { return fBundlePath; }

    void chooseProgram(uint32_t index) override
    {
        fPlugin->selectProgram(static_cast<Steinberg::int32>(index));
    }

    void setControl(uint32_t index, float value) override
    {
        fPlugin->setPlain(kParameterIdOffset + index, value);
    }

    void start(double sampleRate, uint32_t maxFrames) override
    {
        const auto blockSize = static_cast<Steinberg::int32>(maxFrames);
        if (fPlugin->setSidechainActive(true) != Steinberg::kResultOk ||
            fPlugin->setupProcessing(sampleRate, blockSize, Steinberg::Vst::kSample32,
                                     Steinberg::Vst::kOffline) != Steinberg::kResultOk ||
            fPlugin->start() != Steinberg::kResultOk)
            throw CliError("the plug-in \"" + fBundlePath + "\" refused to start at " +
                           std::to_string(static_cast<long>(sampleRate)) + " Hz");
        // Values set so far reach the processor with a block. One silent block
        // delivers them; restarting then begins the render from a clean state
        // with those values, as playback starts in a session that was set up first.
        float silence[2] = {0.0f, 0.0f};
        float* const outputs[2] = {&silence[0], &silence[1]};
        fPlugin->process(nullptr, outputs, 1);
        fPlugin->stop();
        fPlugin->start();
    }

    void process(float* const* inputs, float* const* outputs, uint32_t frames) override
    {
        fPlugin->process(inputs, outputs, static_cast<Steinberg::int32>(frames));
    }

    float reductionMeter() const override { return meter(tavelin::kReduction); }

    float detectorPeakMeter() const override { return meter(tavelin::kKeyPeak); }

private:
    // A meter's last reading as a plain value; its minimum before the first.
    float meter(uint32_t index) const
    {
        const Steinberg::Vst::ParamID id = kParameterIdOffset + index;
        const double normalised = fPlugin->lastOutputValue(id);
        return normalised < 0.0 ? tavelin::kParameterTable[index].min
                                : static_cast<float>(fPlugin->plainFromNormalized(id, normalised));
    }

    std::string fBundlePath;
    std::unique_ptr<host::PluginInstance> fPlugin;
};

} // namespace

std::unique_ptr<RenderBackend> openBackend(const std::string& bundlePath)
{
    std::string error;
    auto module = host::PluginModule::load(bundlePath, error);
    auto plugin = module ? host::PluginInstance::create(module, error) : nullptr;
    if (!plugin)
        throw CliError("cannot load the plug-in \"" + bundlePath + "\": " + error);
    return std::make_unique<PluginBackend>(bundlePath, std::move(plugin));
}

} // namespace hollowtap

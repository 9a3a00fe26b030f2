// A small CLAP host on the CLAP headers DPF ships: loads a .clap file, creates
// its first plug-in and drives it as a DAW does (parameter events delivered
// with a block, the main and sidechain ports fed, state saved to and loaded
// from bytes). Single-threaded: the caller is both the main and audio thread.
#pragma once

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hollowtap::formats {

class ClapModule {
public:
    // Null and error filled when the file is no CLAP plug-in.
    static std::shared_ptr<ClapModule> load(const std::string& path, std::string& error);
    ~ClapModule();
    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;

    const clap_plugin_factory_t* factory() const noexcept { return fFactory; }

private:
    ClapModule() = default;
    void* fHandle = nullptr;
    const clap_plugin_entry_t* fEntry = nullptr;
    const clap_plugin_factory_t* fFactory = nullptr;
};

// The audio ports a host passes with a block and the channels of each, as
// many as it likes: input port k's channel c carries scene channel 2k + c
// (main L/R, sidechain L/R) where there is one, output port k's channel c is
// output 2k + c (L/R); any other channel is a buffer of the host's own.
struct ClapPortLayout {
    std::vector<uint32_t> inputChannels;
    std::vector<uint32_t> outputChannels;
};

// What the plug-in declares: main and sidechain in, main out, all stereo.
inline const ClapPortLayout kDeclaredPorts{{2, 2}, {2}};

// Host extensions beyond the core ones (a GUI host's, for instance), by id.
class ClapHostExtensions {
public:
    // Null for an extension the host does not offer.
    virtual const void* extension(const char* id) = 0;

protected:
    ~ClapHostExtensions() = default;
};

class ClapPlugin {
public:
    // Creates and initialises the factory's first plug-in; null on failure.
    static std::unique_ptr<ClapPlugin> create(std::shared_ptr<ClapModule> module, std::string& error);
    ~ClapPlugin();
    ClapPlugin(const ClapPlugin&) = delete;
    ClapPlugin& operator=(const ClapPlugin&) = delete;

    const clap_plugin_descriptor_t& descriptor() const noexcept { return *fPlugin->desc; }
    const clap_plugin_audio_ports_t* audioPorts() const noexcept { return fAudioPorts; }
    const clap_plugin_params_t* params() const noexcept { return fParams; }
    const clap_plugin_state_t* state() const noexcept { return fState; }
    const clap_plugin_t* plugin() const noexcept { return fPlugin; }

    bool activate(double sampleRate, uint32_t maxBlock);
    // A plain value for the next block (or flush), at its first frame; any id.
    void queueValue(clap_id id, double value);
    double value(clap_id id) const;
    std::string valueText(clap_id id, double value) const;
    // One block; inputs main L/R, sidechain L/R, outputs L/R, through the
    // declared ports.
    bool process(const float* const inputs[4], float* const outputs[2], uint32_t frames);
    // The same through the ports a host chose to pass.
    clap_process_status process(const float* const inputs[4], float* const outputs[2], uint32_t frames,
                                const ClapPortLayout& ports);
    // The queued values through params.flush, as a host does between blocks.
    void flush();
    // The parameter values the plug-in sent with the last block or flush.
    const std::vector<clap_event_param_value_t>& sentValues() const noexcept { return fSent; }
    // The stream takes or gives at most `piece` bytes per call.
    std::vector<char> saveState(size_t piece = SIZE_MAX) const;
    bool loadState(const std::vector<char>& bytes, size_t piece = SIZE_MAX);

    // What the host offers the plug-in from now on; null for nothing more.
    void offerExtensions(ClapHostExtensions* extensions) noexcept { fExtensions = extensions; }
    // The extensions offered through the host a plug-in calls back with.
    static ClapHostExtensions* extensionsOf(const clap_host_t* host);

private:
    ClapPlugin() = default;

    std::shared_ptr<ClapModule> fModule;
    clap_host_t fHost{};
    ClapHostExtensions* fExtensions = nullptr;
    const clap_plugin_t* fPlugin = nullptr;
    const clap_plugin_audio_ports_t* fAudioPorts = nullptr;
    const clap_plugin_params_t* fParams = nullptr;
    const clap_plugin_state_t* fState = nullptr;
    bool fActive = false;
    bool fProcessing = false;
    int64_t fSteadyTime = 0;
    std::vector<clap_event_param_value_t> fPending;
    std::vector<clap_event_param_value_t> fSent;
    std::vector<float> fHostsOwn; // the buffer of channels the plug-in never declared
};

} // namespace hollowtap::formats

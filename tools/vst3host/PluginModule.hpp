// Loads a VST3 bundle's code file on Linux and gives access to its factory.
// Debian's SDK declares VST3::Hosting::Module::create without defining it, so
// this is our own loader: dlopen, ModuleEntry, GetPluginFactory; on unload
// ModuleExit and dlclose.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/module.h"

namespace hollowtap::host {

class PluginModule {
public:
    // path: a ".vst3" bundle folder or the code file inside it. Returns null and
    // fills error when the file cannot be loaded or is not a VST3 module.
    static std::shared_ptr<PluginModule> load(const std::string& path, std::string& error);

    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    const VST3::Hosting::PluginFactory& factory() const noexcept { return *fFactory; }
    // The host context given to the factory and to every instance: one for the
    // whole process, as a DAW has. It is never freed, because DPF's factory keeps
    // a reference for each instance it creates and never returns it.
    static Steinberg::Vst::HostApplication* hostContext();
    const std::string& codeFile() const noexcept { return fCodeFile; }

    // The code file inside a bundle for this platform; path itself if it is not a folder.
    static std::string codeFileOf(const std::string& path);

private:
    PluginModule() = default;

    void* fHandle = nullptr;
    bool fEntered = false;
    std::string fCodeFile;
    std::optional<VST3::Hosting::PluginFactory> fFactory;
};

} // namespace hollowtap::host

#include "PluginModule.hpp"

#include <dlfcn.h>
#include <sys/stat.h>

using namespace Steinberg;

namespace hollowtap::host {

namespace {

using ModuleEntryFunc = bool (*)(void*);
using ModuleExitFunc = bool (*)();
using GetFactoryFunc = IPluginFactory* (*)();

bool isDirectory(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string bundleStem(std::string path)
{
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(".vst3");
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

Vst::HostApplication* PluginModule::hostContext()
{
    static Vst::HostApplication* const context = new Vst::HostApplication();
    return context;
}

std::string PluginModule::codeFileOf(const std::string& path)
{
    if (!isDirectory(path))
        return path;
#if defined(__x86_64__)
    const char* architecture = "x86_64-linux";
#elif defined(__aarch64__)
    const char* architecture = "aarch64-linux";
#else
    const char* architecture = "i386-linux";
#endif
    return path + "/Contents/" + architecture + "/" + bundleStem(path) + ".so";
}

std::shared_ptr<PluginModule> PluginModule::load(const std::string& path, std::string& error)
{
    std::shared_ptr<PluginModule> module(new PluginModule());
    module->fCodeFile = codeFileOf(path);

    module->fHandle = ::dlopen(module->fCodeFile.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (module->fHandle == nullptr) {
        const char* reason = ::dlerror();
        error = "cannot load " + module->fCodeFile + ": " + (reason != nullptr ? reason : "unknown");
        return nullptr;
    }

    auto entry = reinterpret_cast<ModuleEntryFunc>(::dlsym(module->fHandle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<GetFactoryFunc>(::dlsym(module->fHandle, "GetPluginFactory"));
    if (entry == nullptr || getFactory == nullptr) {
        error = module->fCodeFile + " exports no ModuleEntry or GetPluginFactory";
        return nullptr;
    }
    if (!entry(module->fHandle)) {
        error = "ModuleEntry of " + module->fCodeFile + " failed";
        return nullptr;
    }
    module->fEntered = true;

    // GetPluginFactory hands over one reference.
    IPtr<IPluginFactory> factory = owned(getFactory());
    if (!factory) {
        error = "GetPluginFactory of " + module->fCodeFile + " returned nothing";
        return nullptr;
    }
    module->fFactory.emplace(factory);
    module->fFactory->setHostContext(hostContext());
    return module;
}

PluginModule::~PluginModule()
{
    // The factory must go before ModuleExit, the module before dlclose.
    fFactory.reset();
    if (fEntered) {
        if (auto exitModule = reinterpret_cast<ModuleExitFunc>(::dlsym(fHandle, "ModuleExit")))
            exitModule();
    }
    if (fHandle != nullptr)
        ::dlclose(fHandle);
}

} // namespace hollowtap::host

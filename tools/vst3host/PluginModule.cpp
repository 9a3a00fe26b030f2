#include "PluginModule.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/stat.h>
#endif

using namespace Steinberg;

namespace hollowtap::host {

namespace {

using ExitFunc = bool (*)();
using GetFactoryFunc = IPluginFactory* (*)();

// What differs between systems: the folder of the code file in a bundle, its
// suffix, the names of the entry and exit functions, and the loader itself.
#ifdef _WIN32
constexpr const char* kArchitecture = "x86_64-win";
constexpr const char* kCodeSuffix = ".vst3";
constexpr const char* kEntryName = "InitDll";
constexpr const char* kExitName = "ExitDll";
using EntryFunc = bool (*)();

bool callEntry(EntryFunc entry, void*)
{
    return entry();
}

std::wstring wide(const std::string& utf8)
{
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring text(length > 0 ? static_cast<size_t>(length) : 1u, L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, text.data(), length);
    text.resize(text.size() - 1);
    return text;
}

bool isDirectory(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void* openLibrary(const std::string& path, std::string& reason)
{
    HMODULE handle = ::LoadLibraryW(wide(path).c_str());
    if (handle == nullptr)
        reason = "Windows error " + std::to_string(::GetLastError());
    return reinterpret_cast<void*>(handle);
}

template <typename Function> Function symbol(void* handle, const char* name)
{
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle), name)));
}

void closeLibrary(void* handle)
{
    ::FreeLibrary(static_cast<HMODULE>(handle));
}
#else
#if defined(__x86_64__)
constexpr const char* kArchitecture = "x86_64-linux";
#elif defined(__aarch64__)
constexpr const char* kArchitecture = "aarch64-linux";
#else
constexpr const char* kArchitecture = "i386-linux";
#endif
constexpr const char* kCodeSuffix = ".so";
constexpr const char* kEntryName = "ModuleEntry";
constexpr const char* kExitName = "ModuleExit";
using EntryFunc = bool (*)(void*);

bool callEntry(EntryFunc entry, void* handle)
{
    return entry(handle);
}

bool isDirectory(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void* openLibrary(const std::string& path, std::string& reason)
{
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = ::dlerror();
        reason = text != nullptr ? text : "unknown";
    }
    return handle;
}

template <typename Function> Function symbol(void* handle, const char* name)
{
    return reinterpret_cast<Function>(::dlsym(handle, name));
}

void closeLibrary(void* handle)
{
    ::dlclose(handle);
}
#endif

std::string bundleStem(std::string path)
{
    while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    const size_t slash = path.find_last_of("/\\");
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
    return path + "/Contents/" + kArchitecture + "/" + bundleStem(path) + kCodeSuffix;
}

std::shared_ptr<PluginModule> PluginModule::load(const std::string& path, std::string& error)
{
    std::shared_ptr<PluginModule> module(new PluginModule());
    module->fCodeFile = codeFileOf(path);

    std::string reason;
    module->fHandle = openLibrary(module->fCodeFile, reason);
    if (module->fHandle == nullptr) {
        error = "cannot load " + module->fCodeFile + ": " + reason;
        return nullptr;
    }

    auto entry = symbol<EntryFunc>(module->fHandle, kEntryName);
    auto getFactory = symbol<GetFactoryFunc>(module->fHandle, "GetPluginFactory");
    if (entry == nullptr || getFactory == nullptr) {
        error = module->fCodeFile + " exports no " + kEntryName + " or GetPluginFactory";
        return nullptr;
    }
    if (!callEntry(entry, module->fHandle)) {
        error = std::string(kEntryName) + " of " + module->fCodeFile + " failed";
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
    // The factory must go before the exit function, the module before it is closed.
    fFactory.reset();
    if (fEntered) {
        if (auto exitModule = symbol<ExitFunc>(fHandle, kExitName))
            exitModule();
    }
    if (fHandle != nullptr)
        closeLibrary(fHandle);
}

} // namespace hollowtap::host

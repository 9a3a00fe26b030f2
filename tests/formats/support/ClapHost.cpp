/*
 * Loads a CLAP plug-in library and drives the first plug-in of its factory through a minimal host.
 * ClapModule owns the library and the entry's init/deinit pair; each ClapPlugin keeps a shared_ptr
 * to its module, so the library stays loaded while any instance lives. The intended order is
 * create, activate (which also starts processing), then process; the destructor undoes these steps
 * in reverse. Values queued with queueValue are delivered as events by the next process or flush
 * call and then dropped, and state is saved or loaded through streams that move at most a given
 * number of bytes per call.
 */
#include "ClapHost.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstring>

namespace hollowtap::formats {

namespace {

// The host's extensions are found through the ClapPlugin stored in host_data; when it holds none,
// no extension is offered.
const void* offeredExtension(const clap_host_t* host, const char* id)
{
    ClapHostExtensions* extensions = ClapPlugin::extensionsOf(host);
    return extensions != nullptr ? extensions->extension(id) : nullptr;
}
void noRequest(const clap_host_t*)
{
}

// Exposes a vector of parameter events to the plug-in through the list's ctx, in queue order.
struct EventList {
    const std::vector<clap_event_param_value_t>* events;

    static uint32_t size(const clap_input_events_t* list)
    {
        return static_cast<uint32_t>(static_cast<const EventList*>(list->ctx)->events->size());
    }
    static const clap_event_header_t* get(const clap_input_events_t* list, uint32_t index)
    {
        return &(*static_cast<const EventList*>(list->ctx)->events)[index].header;
    }
};

// Keeps the parameter values the plug-in sends.
bool keepEvent(const clap_output_events_t* list, const clap_event_header_t* event)
{
    // Only core parameter-value events of the exact struct size are kept; anything else is dropped
    // but still reported as accepted.
    if (event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_PARAM_VALUE &&
        event->size == sizeof(clap_event_param_value_t))
        static_cast<std::vector<clap_event_param_value_t>*>(list->ctx)->push_back(
            *reinterpret_cast<const clap_event_param_value_t*>(event));
    return true;
}

// Takes at most `piece` bytes per call and returns the count taken, so the plug-in has to handle
// short writes: with piece 3, a 10-byte write stores 3 bytes and returns 3.
struct ByteWriter {
    std::vector<char> bytes;
    size_t piece;

    static int64_t write(const clap_ostream_t* stream, const void* buffer, uint64_t size)
    {
        auto* writer = static_cast<ByteWriter*>(stream->ctx);
        const size_t n = size < writer->piece ? static_cast<size_t>(size) : writer->piece;
        writer->bytes.insert(writer->bytes.end(), static_cast<const char*>(buffer),
                             static_cast<const char*>(buffer) + n);
        return static_cast<int64_t>(n);
    }
};

struct ByteReader {
    const std::vector<char>* bytes;
    size_t piece;
    size_t position = 0;

    static int64_t read(const clap_istream_t* stream, void* buffer, uint64_t size)
    {
        auto* reader = static_cast<ByteReader*>(stream->ctx);
        // What is left in the data, capped at `piece`; once the end is reached this is 0, so the
        // read returns 0.
        const size_t left = std::min(reader->bytes->size() - reader->position, reader->piece);
        const size_t n = size < left ? static_cast<size_t>(size) : left;
        if (n > 0) // an empty state has no data to copy from
            std::memcpy(buffer, reader->bytes->data() + reader->position, n);
        reader->position += n;
        return static_cast<int64_t>(n);
    }
};

// The system's loader: a DLL on Windows, a shared object elsewhere.
#ifdef _WIN32
void* openLibrary(const std::string& path, std::string& error)
{
    HMODULE handle = LoadLibraryA(path.c_str());
    if (!handle)
        error = "cannot load " + path + ": Windows error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(handle);
}

const void* librarySymbol(void* handle, const char* name)
{
    return reinterpret_cast<const void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void closeLibrary(void* handle)
{
    FreeLibrary(static_cast<HMODULE>(handle));
}
#else
void* openLibrary(const std::string& path, std::string& error)
{
    // RTLD_NOW resolves every symbol now, so unresolved ones fail here rather than mid-test;
    // RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        error = dlerror();
    return handle;
}

const void* librarySymbol(void* handle, const char* name)
{
    return dlsym(handle, name);
}

void closeLibrary(void* handle)
{
    dlclose(handle);
}
#endif

} // namespace

std::shared_ptr<ClapModule> ClapModule::load(const std::string& path, std::string& error)
{
    std::shared_ptr<ClapModule> module(new ClapModule);
    module->fHandle = openLibrary(path, error);
    if (!module->fHandle)
        return nullptr;
    module->fEntry = static_cast<const clap_plugin_entry_t*>(librarySymbol(module->fHandle, "clap_entry"));
    // Clearing fEntry keeps the destructor from calling deinit on an entry that is missing or
    // whose init failed.
    if (!module->fEntry || !module->fEntry->init(path.c_str())) {
        module->fEntry = nullptr;
        error = "no clap_entry, or its init failed";
        return nullptr;
    }
    module->fFactory =
        static_cast<const clap_plugin_factory_t*>(module->fEntry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    // Here init succeeded, so fEntry stays set and the destructor still calls deinit before the
    // library is closed.
    if (!module->fFactory) {
        error = "no plug-in factory";
        return nullptr;
    }
    return module;
}

ClapModule::~ClapModule()
{
    // deinit must run while the library is still loaded, so it comes before closeLibrary.
    if (fEntry)
        fEntry->deinit();
    if (fHandle)
        closeLibrary(fHandle);
}

std::unique_ptr<ClapPlugin> ClapPlugin::create(std::shared_ptr<ClapModule> module, std::string& error)
{
    std::unique_ptr<ClapPlugin> instance(new ClapPlugin);
    instance->fModule = module;
    clap_host_t& host = instance->fHost;
    host.clap_version = CLAP_VERSION;
    // The host callbacks receive only the host pointer; host_data leads them back to this
    // instance.
    host.host_data = instance.get();
    host.name = "hollowtap format tests";
    host.vendor = "Tavelin";
    host.url = "";
    host.version = "1";
    host.get_extension = offeredExtension;
    host.request_restart = noRequest;
    host.request_process = noRequest;
    host.request_callback = noRequest;

    const clap_plugin_factory_t* factory = module->factory();
    // Only the factory's first descriptor is ever instantiated.
    if (factory->get_plugin_count(factory) == 0) {
        error = "the factory has no plug-in";
        return nullptr;
    }
    const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
    instance->fPlugin = factory->create_plugin(factory, &host, descriptor->id);
    if (!instance->fPlugin || !instance->fPlugin->init(instance->fPlugin)) {
        error = "the plug-in could not be created";
        // A plug-in that was created but failed init is destroyed here; clearing the pointer makes
        // the destructor do nothing.
        if (instance->fPlugin)
            instance->fPlugin->destroy(instance->fPlugin);
        instance->fPlugin = nullptr;
        return nullptr;
    }
    // Each of these extensions may be null; value, valueText, flush, saveState and loadState check
    // for that.
    const clap_plugin_t* p = instance->fPlugin;
    instance->fAudioPorts =
        static_cast<const clap_plugin_audio_ports_t*>(p->get_extension(p, CLAP_EXT_AUDIO_PORTS));
    instance->fParams = static_cast<const clap_plugin_params_t*>(p->get_extension(p, CLAP_EXT_PARAMS));
    instance->fState = static_cast<const clap_plugin_state_t*>(p->get_extension(p, CLAP_EXT_STATE));
    return instance;
}

ClapPlugin::~ClapPlugin()
{
    if (!fPlugin)
        return;
    if (fProcessing)
        fPlugin->stop_processing(fPlugin);
    if (fActive)
        fPlugin->deactivate(fPlugin);
    fPlugin->destroy(fPlugin);
}

ClapHostExtensions* ClapPlugin::extensionsOf(const clap_host_t* host)
{
    return static_cast<const ClapPlugin*>(host->host_data)->fExtensions;
}

bool ClapPlugin::activate(double sampleRate, uint32_t maxBlock)
{
    // The minimum block size is 1 and the maximum is maxBlock. The two flags record each step
    // separately, so the destructor stops and deactivates only what actually succeeded.
    fActive = fPlugin->activate(fPlugin, sampleRate, 1, maxBlock);
    fProcessing = fActive && fPlugin->start_processing(fPlugin);
    return fProcessing;
}

void ClapPlugin::queueValue(clap_id id, double value)
{
    clap_event_param_value_t event{};
    event.header.size = sizeof(event);
    event.header.time = 0;
    event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    event.header.type = CLAP_EVENT_PARAM_VALUE;
    event.param_id = id;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    fPending.push_back(event);
}

double ClapPlugin::value(clap_id id) const
{
    double v = 0.0;
    // A value far outside any parameter's range marks "no parameter extension, or get_value
    // failed".
    return fParams && fParams->get_value(fPlugin, id, &v) ? v : -1.0e9;
}

std::string ClapPlugin::valueText(clap_id id, double value) const
{
    char text[256] = {};
    if (!fParams || !fParams->value_to_text(fPlugin, id, value, text, sizeof(text)))
        return "(no text)";
    return text;
}

bool ClapPlugin::process(const float* const inputs[4], float* const outputs[2], uint32_t frames)
{
    // Any status other than CLAP_PROCESS_ERROR counts as success.
    return process(inputs, outputs, frames, kDeclaredPorts) != CLAP_PROCESS_ERROR;
}

clap_process_status ClapPlugin::process(const float* const inputs[4], float* const outputs[2],
                                        uint32_t frames, const ClapPortLayout& ports)
{
    // Channel pointers of every port, one after the other; the host's own
    // buffer for channels the plug-in has no counterpart of.
    size_t channelCount = 0;
    for (uint32_t n : ports.inputChannels)
        channelCount += n;
    for (uint32_t n : ports.outputChannels)
        channelCount += n;
    // At least one frame of zeros, shared by every port channel that has no host buffer behind it.
    fHostsOwn.assign(std::max<size_t>(frames, 1), 0.0f);
    std::vector<float*> channels;
    // Reserving the full count keeps `channels` from reallocating, which would invalidate the
    // pointers stored in the port buffers below.
    channels.reserve(channelCount);
    std::vector<clap_audio_buffer_t> in, out;
    auto addPort = [&](std::vector<clap_audio_buffer_t>& list, uint32_t port, uint32_t count, uint32_t ours,
                       float* const* buffers) {
        const size_t first = channels.size();
        for (uint32_t c = 0; c < count; ++c)
            channels.push_back(2 * port + c < ours ? buffers[2 * port + c] : fHostsOwn.data());
        // Fields are 32-bit data, no 64-bit data, channel count, zero latency and no
        // constant-channel mask.
        list.push_back({channels.data() + first, nullptr, count, 0, 0});
    };
    for (uint32_t k = 0; k < ports.inputChannels.size(); ++k)
        addPort(in, k, ports.inputChannels[k], 4, const_cast<float* const*>(inputs));
    for (uint32_t k = 0; k < ports.outputChannels.size(); ++k)
        addPort(out, k, ports.outputChannels[k], 2, outputs);

    // Queued values go in as events at time 0 and are cleared after the call whatever the status,
    // so each value is delivered only once.
    EventList pending{&fPending};
    clap_input_events_t inEvents{&pending, EventList::size, EventList::get};
    fSent.clear();
    clap_output_events_t outEvents{&fSent, keepEvent};

    clap_process_t data{};
    // steady_time counts the frames processed before this call.
    data.steady_time = fSteadyTime;
    data.frames_count = frames;
    data.audio_inputs = in.empty() ? nullptr : in.data();
    data.audio_inputs_count = static_cast<uint32_t>(in.size());
    data.audio_outputs = out.empty() ? nullptr : out.data();
    data.audio_outputs_count = static_cast<uint32_t>(out.size());
    data.in_events = &inEvents;
    data.out_events = &outEvents;
    const clap_process_status status = fPlugin->process(fPlugin, &data);
    fPending.clear();
    fSteadyTime += frames;
    return status;
}

void ClapPlugin::flush()
{
    // Delivers queued values without audio; the plug-in's reply events land in fSent.
    EventList pending{&fPending};
    clap_input_events_t inEvents{&pending, EventList::size, EventList::get};
    fSent.clear();
    clap_output_events_t outEvents{&fSent, keepEvent};
    if (fParams)
        fParams->flush(fPlugin, &inEvents, &outEvents);
    fPending.clear();
}

std::vector<char> ClapPlugin::saveState(size_t piece) const
{
    ByteWriter writer{{}, piece};
    clap_ostream_t stream{&writer, ByteWriter::write};
    // A failed save and an empty save both come back as an empty vector.
    if (!fState || !fState->save(fPlugin, &stream))
        return {};
    return writer.bytes;
}

bool ClapPlugin::loadState(const std::vector<char>& bytes, size_t piece)
{
    ByteReader reader{&bytes, piece};
    clap_istream_t stream{&reader, ByteReader::read};
    // Returns false when the plug-in has no state extension or its load fails.
    return fState && fState->load(fPlugin, &stream);
}

} // namespace hollowtap::formats

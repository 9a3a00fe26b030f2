#include "ClapHost.hpp"

#include <dlfcn.h>

#include <cstring>

namespace hollowtap::formats {

namespace {

const void* offeredExtension(const clap_host_t* host, const char* id)
{
    ClapHostExtensions* extensions = ClapPlugin::extensionsOf(host);
    return extensions != nullptr ? extensions->extension(id) : nullptr;
}
void noRequest(const clap_host_t*)
{
}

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

bool dropEvent(const clap_output_events_t*, const clap_event_header_t*)
{
    return true;
}

struct ByteWriter {
    std::vector<char> bytes;

    static int64_t write(const clap_ostream_t* stream, const void* buffer, uint64_t size)
    {
        auto& bytes = static_cast<ByteWriter*>(stream->ctx)->bytes;
        bytes.insert(bytes.end(), static_cast<const char*>(buffer), static_cast<const char*>(buffer) + size);
        return static_cast<int64_t>(size);
    }
};

struct ByteReader {
    const std::vector<char>* bytes;
    size_t position = 0;

    static int64_t read(const clap_istream_t* stream, void* buffer, uint64_t size)
    {
        auto* reader = static_cast<ByteReader*>(stream->ctx);
        const size_t left = reader->bytes->size() - reader->position;
        const size_t n = size < left ? static_cast<size_t>(size) : left;
        std::memcpy(buffer, reader->bytes->data() + reader->position, n);
        reader->position += n;
        return static_cast<int64_t>(n);
    }
};

} // namespace

std::shared_ptr<ClapModule> ClapModule::load(const std::string& path, std::string& error)
{
    std::shared_ptr<ClapModule> module(new ClapModule);
    module->fHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module->fHandle) {
        error = dlerror();
        return nullptr;
    }
    module->fEntry = static_cast<const clap_plugin_entry_t*>(dlsym(module->fHandle, "clap_entry"));
    if (!module->fEntry || !module->fEntry->init(path.c_str())) {
        module->fEntry = nullptr;
        error = "no clap_entry, or its init failed";
        return nullptr;
    }
    module->fFactory =
        static_cast<const clap_plugin_factory_t*>(module->fEntry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (!module->fFactory) {
        error = "no plug-in factory";
        return nullptr;
    }
    return module;
}

ClapModule::~ClapModule()
{
    if (fEntry)
        fEntry->deinit();
    if (fHandle)
        dlclose(fHandle);
}

std::unique_ptr<ClapPlugin> ClapPlugin::create(std::shared_ptr<ClapModule> module, std::string& error)
{
    std::unique_ptr<ClapPlugin> instance(new ClapPlugin);
    instance->fModule = module;
    clap_host_t& host = instance->fHost;
    host.clap_version = CLAP_VERSION;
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
    if (factory->get_plugin_count(factory) == 0) {
        error = "the factory has no plug-in";
        return nullptr;
    }
    const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
    instance->fPlugin = factory->create_plugin(factory, &host, descriptor->id);
    if (!instance->fPlugin || !instance->fPlugin->init(instance->fPlugin)) {
        error = "the plug-in could not be created";
        if (instance->fPlugin)
            instance->fPlugin->destroy(instance->fPlugin);
        instance->fPlugin = nullptr;
        return nullptr;
    }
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
    float* mainIn[2] = {const_cast<float*>(inputs[0]), const_cast<float*>(inputs[1])};
    float* sideIn[2] = {const_cast<float*>(inputs[2]), const_cast<float*>(inputs[3])};
    float* mainOut[2] = {outputs[0], outputs[1]};
    clap_audio_buffer_t in[2] = {{mainIn, nullptr, 2, 0, 0}, {sideIn, nullptr, 2, 0, 0}};
    clap_audio_buffer_t out[1] = {{mainOut, nullptr, 2, 0, 0}};

    EventList pending{&fPending};
    clap_input_events_t inEvents{&pending, EventList::size, EventList::get};
    clap_output_events_t outEvents{nullptr, dropEvent};

    clap_process_t data{};
    data.steady_time = fSteadyTime;
    data.frames_count = frames;
    data.audio_inputs = in;
    data.audio_inputs_count = 2;
    data.audio_outputs = out;
    data.audio_outputs_count = 1;
    data.in_events = &inEvents;
    data.out_events = &outEvents;
    const clap_process_status status = fPlugin->process(fPlugin, &data);
    fPending.clear();
    fSteadyTime += frames;
    return status != CLAP_PROCESS_ERROR;
}

std::vector<char> ClapPlugin::saveState() const
{
    ByteWriter writer;
    clap_ostream_t stream{&writer, ByteWriter::write};
    if (!fState || !fState->save(fPlugin, &stream))
        return {};
    return writer.bytes;
}

bool ClapPlugin::loadState(const std::vector<char>& bytes)
{
    ByteReader reader{&bytes};
    clap_istream_t stream{&reader, ByteReader::read};
    return fState && fState->load(fPlugin, &stream);
}

} // namespace hollowtap::formats

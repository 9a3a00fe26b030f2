#include "Lv2Host.hpp"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/parameters/parameters.h>
#include <lv2/presets/presets.h>

#include <algorithm>
#include <cstring>

namespace hollowtap::formats {

Lv2World::Lv2World(const std::string& bundleDir) : fWorld(lilv_world_new())
{
    fMap = {this, mapUri};
    fUnmap = {this, unmapUri};
    LilvNode* path = lilv_new_string(fWorld, "/usr/lib/lv2");
    lilv_world_set_option(fWorld, LILV_OPTION_LV2_PATH, path);
    lilv_node_free(path);
    lilv_world_load_all(fWorld);

    const std::string uri = "file://" + bundleDir + (bundleDir.back() == '/' ? "" : "/");
    LilvNode* bundle = lilv_new_uri(fWorld, uri.c_str());
    lilv_world_load_bundle(fWorld, bundle);
    lilv_node_free(bundle);
}

Lv2World::~Lv2World()
{
    lilv_world_free(fWorld);
}

const LilvPlugin* Lv2World::plugin(const char* uri) const
{
    LilvNode* node = lilv_new_uri(fWorld, uri);
    const LilvPlugin* found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(fWorld), node);
    lilv_node_free(node);
    return found;
}

std::vector<std::pair<std::string, std::string>> Lv2World::presets(const LilvPlugin* plugin) const
{
    std::vector<std::pair<std::string, std::string>> out;
    LilvNode* presetClass = lilv_new_uri(fWorld, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(fWorld, LILV_NS_RDFS "label");
    LilvNodes* related = lilv_plugin_get_related(plugin, presetClass);
    LILV_FOREACH(nodes, i, related)
    {
        const LilvNode* preset = lilv_nodes_get(related, i);
        lilv_world_load_resource(fWorld, preset);
        LilvNodes* labels = lilv_world_find_nodes(fWorld, preset, label, nullptr);
        const LilvNode* first = labels ? lilv_nodes_get_first(labels) : nullptr;
        out.emplace_back(lilv_node_as_uri(preset), first ? lilv_node_as_string(first) : "");
        lilv_nodes_free(labels);
    }
    lilv_nodes_free(related);
    lilv_node_free(label);
    lilv_node_free(presetClass);
    std::sort(out.begin(), out.end());
    return out;
}

LV2_URID Lv2World::mapUri(LV2_URID_Map_Handle handle, const char* uri)
{
    auto& uris = static_cast<Lv2World*>(handle)->fUris;
    for (size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return static_cast<LV2_URID>(i + 1);
    uris.emplace_back(uri);
    return static_cast<LV2_URID>(uris.size());
}

const char* Lv2World::unmapUri(LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    const auto& uris = static_cast<Lv2World*>(handle)->fUris;
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

Lv2Instance::Lv2Instance(Lv2World& world, const LilvPlugin* plugin, double sampleRate, uint32_t maxBlock)
    : fWorld(world), fPlugin(plugin), fMaxBlock(static_cast<int32_t>(maxBlock)),
      fSampleRate(static_cast<float>(sampleRate))
{
    LV2_URID_Map* map = world.map();
    const LV2_URID intType = map->map(map->handle, LV2_ATOM__Int);
    const LV2_URID floatType = map->map(map->handle, LV2_ATOM__Float);
    fOptions = {
        {LV2_OPTIONS_INSTANCE, 0, map->map(map->handle, LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
         intType, &fMaxBlock},
        {LV2_OPTIONS_INSTANCE, 0, map->map(map->handle, LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t),
         intType, &fMaxBlock},
        {LV2_OPTIONS_INSTANCE, 0, map->map(map->handle, LV2_PARAMETERS__sampleRate), sizeof(float), floatType,
         &fSampleRate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    fMapFeature = {LV2_URID__map, world.map()};
    fUnmapFeature = {LV2_URID__unmap, world.unmap()};
    fOptionsFeature = {LV2_OPTIONS__options, fOptions.data()};
    fBoundedFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
    fFeatures = {&fMapFeature, &fUnmapFeature, &fOptionsFeature, &fBoundedFeature, nullptr};

    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    fControls.assign(ports, 0.0f);
    fIsAudioInput.assign(ports, false);
    fIsAudioOutput.assign(ports, false);
    fIsControlInput.assign(ports, false);
    std::vector<float> defaults(ports);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());

    LilvWorld* w = world.world();
    LilvNode* audio = lilv_new_uri(w, LV2_CORE__AudioPort);
    LilvNode* control = lilv_new_uri(w, LV2_CORE__ControlPort);
    LilvNode* input = lilv_new_uri(w, LV2_CORE__InputPort);

    fInstance = lilv_plugin_instantiate(plugin, sampleRate, fFeatures.data());
    if (fInstance) {
        for (uint32_t i = 0; i < ports; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            const bool isInput = lilv_port_is_a(plugin, port, input);
            if (lilv_port_is_a(plugin, port, audio)) {
                (isInput ? fIsAudioInput : fIsAudioOutput)[i] = true;
                lilv_instance_connect_port(fInstance, i, nullptr);
            } else if (lilv_port_is_a(plugin, port, control)) {
                fIsControlInput[i] = isInput;
                fControls[i] = defaults[i];
                lilv_instance_connect_port(fInstance, i, &fControls[i]);
            }
        }
        lilv_instance_activate(fInstance);
    }
    lilv_node_free(input);
    lilv_node_free(control);
    lilv_node_free(audio);
}

Lv2Instance::~Lv2Instance()
{
    if (fInstance) {
        lilv_instance_deactivate(fInstance);
        lilv_instance_free(fInstance);
    }
}

int Lv2Instance::portIndex(const char* symbol) const
{
    LilvNode* node = lilv_new_string(fWorld.world(), symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(fPlugin, node);
    lilv_node_free(node);
    return port ? static_cast<int>(lilv_port_get_index(fPlugin, port)) : -1;
}

bool Lv2Instance::setControl(const char* symbol, float value)
{
    const int index = portIndex(symbol);
    if (index < 0 || !fIsControlInput[static_cast<size_t>(index)])
        return false;
    fControls[static_cast<size_t>(index)] = value;
    return true;
}

float Lv2Instance::control(const char* symbol) const
{
    const int index = portIndex(symbol);
    return index < 0 ? 0.0f : fControls[static_cast<size_t>(index)];
}

void Lv2Instance::setPortValue(const char* symbol, void* self, const void* value, uint32_t size,
                               uint32_t type)
{
    // Preset files write whole numbers as integers: take every numeric type, as hosts do.
    auto* instance = static_cast<Lv2Instance*>(self);
    LV2_URID_Map* map = instance->fWorld.map();
    auto is = [&](const char* uri, uint32_t bytes) {
        return type == map->map(map->handle, uri) && size == bytes;
    };
    if (is(LV2_ATOM__Float, sizeof(float))) {
        float v;
        std::memcpy(&v, value, sizeof v);
        instance->setControl(symbol, v);
    } else if (is(LV2_ATOM__Double, sizeof(double))) {
        double v;
        std::memcpy(&v, value, sizeof v);
        instance->setControl(symbol, static_cast<float>(v));
    } else if (is(LV2_ATOM__Int, sizeof(int32_t)) || is(LV2_ATOM__Bool, sizeof(int32_t))) {
        int32_t v;
        std::memcpy(&v, value, sizeof v);
        instance->setControl(symbol, static_cast<float>(v));
    } else if (is(LV2_ATOM__Long, sizeof(int64_t))) {
        int64_t v;
        std::memcpy(&v, value, sizeof v);
        instance->setControl(symbol, static_cast<float>(v));
    }
}

const void* Lv2Instance::getPortValue(const char* symbol, void* self, uint32_t* size, uint32_t* type)
{
    auto* instance = static_cast<Lv2Instance*>(self);
    const int index = instance->portIndex(symbol);
    if (index < 0 || !instance->fIsControlInput[static_cast<size_t>(index)]) {
        *size = 0;
        *type = 0;
        return nullptr;
    }
    LV2_URID_Map* map = instance->fWorld.map();
    *size = sizeof(float);
    *type = map->map(map->handle, LV2_ATOM__Float);
    return &instance->fControls[static_cast<size_t>(index)];
}

bool Lv2Instance::applyPreset(const std::string& uri)
{
    LilvNode* node = lilv_new_uri(fWorld.world(), uri.c_str());
    lilv_world_load_resource(fWorld.world(), node);
    LilvState* state = lilv_state_new_from_world(fWorld.world(), fWorld.map(), node);
    lilv_node_free(node);
    if (!state)
        return false;
    lilv_state_restore(state, fInstance, setPortValue, this, 0, fFeatures.data());
    lilv_state_free(state);
    return true;
}

std::string Lv2Instance::saveState(const char* stateUri)
{
    LilvState* state =
        lilv_state_new_from_instance(fPlugin, fInstance, fWorld.map(), nullptr, nullptr, nullptr, nullptr,
                                     getPortValue, this, 0, fFeatures.data());
    if (!state)
        return {};
    char* text = lilv_state_to_string(fWorld.world(), fWorld.map(), fWorld.unmap(), state, stateUri, nullptr);
    std::string out = text ? text : "";
    lilv_free(text);
    lilv_state_free(state);
    return out;
}

bool Lv2Instance::restoreState(const std::string& text)
{
    LilvState* state = lilv_state_new_from_string(fWorld.world(), fWorld.map(), text.c_str());
    if (!state)
        return false;
    lilv_state_restore(state, fInstance, setPortValue, this, 0, fFeatures.data());
    lilv_state_free(state);
    return true;
}

void Lv2Instance::run(const float* const inputs[4], float* const outputs[2], uint32_t frames)
{
    uint32_t in = 0, out = 0;
    for (uint32_t i = 0; i < fControls.size(); ++i) {
        if (fIsAudioInput[i] && in < 4)
            lilv_instance_connect_port(fInstance, i, const_cast<float*>(inputs[in++]));
        else if (fIsAudioOutput[i] && out < 2)
            lilv_instance_connect_port(fInstance, i, outputs[out++]);
    }
    lilv_instance_run(fInstance, frames);
}

} // namespace hollowtap::formats

// A small LV2 host on lilv: one world that knows the system's LV2
// specifications and our bundle, and instances driven as a DAW drives them
// (control ports set before a block, presets and saved states applied
// through lilv).
#pragma once

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <memory>
#include <string>
#include <vector>

namespace hollowtap::formats {

class Lv2World {
public:
    // bundleDir: the folder of the .lv2 bundle. The system's specifications come
    // from /usr/lib/lv2, so categories and units resolve as in a host.
    explicit Lv2World(const std::string& bundleDir);
    ~Lv2World();
    Lv2World(const Lv2World&) = delete;
    Lv2World& operator=(const Lv2World&) = delete;

    LilvWorld* world() const noexcept { return fWorld; }
    // Null if the world knows no plug-in with that URI.
    const LilvPlugin* plugin(const char* uri) const;
    LV2_URID_Map* map() noexcept { return &fMap; }
    LV2_URID_Unmap* unmap() noexcept { return &fUnmap; }
    // The URIs of the plug-in's presets with their labels, in URI order.
    std::vector<std::pair<std::string, std::string>> presets(const LilvPlugin* plugin) const;

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapUri(LV2_URID_Unmap_Handle handle, LV2_URID urid);

    LilvWorld* fWorld;
    std::vector<std::string> fUris;
    LV2_URID_Map fMap;
    LV2_URID_Unmap fUnmap;
};

class Lv2Instance {
public:
    // Instantiates and activates the plug-in at the rate, connecting every
    // control port to a value that starts at the port's default.
    Lv2Instance(Lv2World& world, const LilvPlugin* plugin, double sampleRate, uint32_t maxBlock);
    ~Lv2Instance();
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    bool valid() const noexcept { return fInstance != nullptr; }
    // Port value by symbol; sets return false for a symbol the plug-in lacks.
    bool setControl(const char* symbol, float value);
    float control(const char* symbol) const;
    // Applies a preset (or any saved state) as a host does: its port values.
    bool applyPreset(const std::string& uri);
    // The instance's state as a host writes it into a project, and back.
    std::string saveState(const char* stateUri);
    bool restoreState(const std::string& text);
    // One block; inputs main L/R, sidechain L/R, outputs L/R.
    void run(const float* const inputs[4], float* const outputs[2], uint32_t frames);
    // connect_port as it stands, for any index, declared or not.
    void connectPort(uint32_t index, void* data) { lilv_instance_connect_port(fInstance, index, data); }

private:
    static void setPortValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);
    static const void* getPortValue(const char* symbol, void* self, uint32_t* size, uint32_t* type);
    int portIndex(const char* symbol) const;

    Lv2World& fWorld;
    const LilvPlugin* fPlugin;
    LilvInstance* fInstance = nullptr;
    std::vector<float> fControls; // by port index; audio ports' entries unused
    std::vector<bool> fIsAudioInput, fIsAudioOutput, fIsControlInput;
    int32_t fMaxBlock;
    float fSampleRate;
    std::vector<LV2_Options_Option> fOptions;
    LV2_Feature fMapFeature, fUnmapFeature, fOptionsFeature, fBoundedFeature;
    std::vector<const LV2_Feature*> fFeatures;
};

} // namespace hollowtap::formats

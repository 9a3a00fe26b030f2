// DPF's plug-in side compiled as a static target, so tests can create the
// plug-in through DPF's exporter exactly as the wrappers do.
#define DISTRHO_PLUGIN_TARGET_STATIC 1
#include "DistrhoPluginMain.cpp"

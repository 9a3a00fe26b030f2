// Build settings DPF reads for this plug-in.
#pragma once

#define DISTRHO_PLUGIN_BRAND "Tavelin"
#define DISTRHO_PLUGIN_NAME "Tavelin Hollowtap"

// Hosts key saved projects and presets by these identities: never change them.
#define DISTRHO_PLUGIN_URI "urn:tavelin:hollowtap"
#define DISTRHO_PLUGIN_CLAP_ID "com.tavelin.hollowtap"
#define DISTRHO_PLUGIN_UNIQUE_ID d_cconst('T', 'v', 'h', 'w')
// Fourth word of each VST3 class ID, for a DPF that reads it.
#define DISTRHO_PLUGIN_BRAND_ID d_cconst('T', 'v', 'l', 'n')

#define DISTRHO_PLUGIN_HAS_UI 1
#define DISTRHO_UI_USE_NANOVG 1
#define DISTRHO_UI_DEFAULT_WIDTH 900
#define DISTRHO_UI_DEFAULT_HEIGHT 650
#define DISTRHO_UI_USER_RESIZABLE 1

#define DISTRHO_PLUGIN_IS_SYNTH 0
#define DISTRHO_PLUGIN_NUM_INPUTS 4
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2
#define DISTRHO_PLUGIN_WANT_PROGRAMS 1
#define DISTRHO_PLUGIN_WANT_STATE 0
#define DISTRHO_PLUGIN_WANT_LATENCY 0
#define DISTRHO_PLUGIN_WANT_MIDI_INPUT 0
#define DISTRHO_PLUGIN_WANT_MIDI_OUTPUT 0
#define DISTRHO_PLUGIN_WANT_TIMEPOS 0
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Dynamics|EQ"
// Where hosts file the plug-in in their browsers, and so where users look for
// it: never change them either.
#define DISTRHO_PLUGIN_LV2_CATEGORY "lv2:DynamicsPlugin"
#define DISTRHO_PLUGIN_CLAP_FEATURES "audio-effect", "compressor", "equalizer", "stereo"

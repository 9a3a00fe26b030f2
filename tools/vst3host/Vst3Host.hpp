// A small VST3 host on the SDK's hosting library, driving a plug-in the way a
// DAW does. Link the CMake target hollowtap_vst3host.
//
//   std::string error;
//   auto module = hollowtap::host::PluginModule::load(bundlePath, error);
//   auto plugin = hollowtap::host::PluginInstance::create(module, error);
//   plugin->setSidechainActive(true);
//   plugin->setupProcessing(48000.0, 512);
//   plugin->start();
//   plugin->setPlain(kParameterIdOffset + kThreshold, -40.0); // controller + next block
//   plugin->selectProgram(2);                                 // as a DAW's program list
//   plugin->idle();   // a DAW's display refresh: the controller's pending requests arrive
//   const float* in[4] = {mainL, mainR, sideL, sideR};
//   float* out[2] = {outL, outR};
//   plugin->process(in, out, 512);
//   double reduction = plugin->lastOutputValue(kParameterIdOffset + kReduction);  // normalised
//   std::vector<char> project = plugin->saveState();
//
// The editor (needs an X display):
//   hollowtap::host::EditorHost editor(*plugin);
//   if (editor.open(error)) editor.pump(std::chrono::milliseconds(100));
//   plugin->handler().edits;  // beginEdit / performEdit / endEdit, in order
//
// Edits from the editor go to the processor with the next block; output
// parameter changes (meters) go back to the controller after each block.
// Lifetimes: close the editor before its instance goes; instances keep their
// module loaded (they hold a shared_ptr to it). Single-threaded: the caller's
// thread is both the DAW's main thread and its audio thread.
#pragma once

#include "ByteStream.hpp"
#include "ComponentHandler.hpp"
#ifndef _WIN32
#include "EditorHost.hpp" // X11 windows
#endif
#include "PluginInstance.hpp"
#include "PluginModule.hpp"

namespace hollowtap::host {

// Plug-in parameter index i has host parameter ID i + kParameterIdOffset
// (IDs 0 to 2: buffer size, sample rate, program change).
constexpr Steinberg::Vst::ParamID kParameterIdOffset = 3;

} // namespace hollowtap::host

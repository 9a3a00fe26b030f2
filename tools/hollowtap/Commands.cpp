#include "Commands.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "AudioReader.hpp"
#include "AudioWriter.hpp"
#include "BundleLocator.hpp"
#include "CliError.hpp"
#include "DemoScene.hpp"
#include "OutputFile.hpp"
#include "RenderFile.hpp"
#include "StandardStreams.hpp"

namespace hollowtap {

using namespace tavelin;

int runRender(const Options& options)
{
    const RenderReport report = renderFile(options);
    // The JSON goes to a script; these still reach a person.
    if (options.json)
        for (const std::string& warning : report.warnings)
            tellUser("warning", warning);
    writeStandardOutput(options.json ? summaryJson(report) + "\n" : summaryText(report));
    return kExitOk;
}

int runDemo(const Options& options)
{
    // Before writing anything: without the plug-in there is no demo.
    locateBundle(options.pluginPath);
    const std::string folder = options.demoFolder;
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        throw CliError("cannot create the demo folder \"" + folder + "\": " + std::strerror(errno));
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw CliError("\"" + folder + "\" is not a folder");
    const auto inFolder = [&](const char* name) { return folder + "/" + name; };

    constexpr int kRate = 48000;
    const DemoScene scene = synthesiseDemoScene(kRate);
    const AudioFormat wav24{kRate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24};
    // The demo owns these names in its folder: running it again replaces them.
    const auto writeStereo = [&](const std::string& path, const StereoSignal& signal) {
        checkOutputs({{path, "the demo file"}}, {}, true);
        OutputFile file(path, true);
        AudioWriter writer(file.descriptor(), wav24, path);
        writer.write(signal.left.data(), signal.right.data(), signal.left.size());
        writer.close();
        commitOutputs({&file});
    };
    writeStereo(inFolder("lead-kick.wav"), scene.lead);
    writeStereo(inFolder("track-dry.wav"), scene.track);

    Options render = options;
    render.command = Command::Render;
    render.trackPath = inFolder("track-dry.wav");
    render.sidechainPath = inFolder("lead-kick.wav");
    render.outputPath = inFolder("track-ducked.wav");
    render.plotPath = inFolder("ducking.png");
    render.program = "1";
    render.force = true;
    const RenderReport report = renderFile(render);

    // What a listener compares: the kick over the dry track, then over the ducked one.
    StereoSignal ducked{std::vector<float>(scene.track.left.size()),
                        std::vector<float>(scene.track.left.size())};
    AudioReader(render.outputPath, "ducked track", false)
        .read(ducked.left.data(), ducked.right.data(), ducked.left.size());
    const auto mixWith = [&](const StereoSignal& track) {
        StereoSignal mix = track;
        for (size_t i = 0; i < mix.left.size(); ++i) {
            mix.left[i] = 0.7f * (mix.left[i] + scene.lead.left[i]);
            mix.right[i] = 0.7f * (mix.right[i] + scene.lead.right[i]);
        }
        return mix;
    };
    writeStereo(inFolder("mix-dry.wav"), mixWith(scene.track));
    writeStereo(inFolder("mix-ducked.wav"), mixWith(ducked));

    char text[2048];
    std::snprintf(
        text, sizeof text,
        "Demo written to %s/\n"
        "  lead-kick.wav      the lead: a kick drum, entering at 0:%02.0f\n"
        "  track-dry.wav      the track: a bass line and a pad\n"
        "  track-ducked.wav   the track through Tavelin Hollowtap, program \"%s\"\n"
        "  mix-dry.wav        kick + dry track\n"
        "  mix-ducked.wav     kick + ducked track\n"
        "  ducking.png        levels and gain reduction over time\n"
        "Listen to mix-dry.wav, then mix-ducked.wav: from 0:%02.0f the bass dips by up to %.1f dB around "
        "80 Hz under every kick, so the kick punches through, while the pad above it stays as it was.\n",
        folder.c_str(), scene.kickEntrySeconds, kFactoryPrograms[0].name, scene.kickEntrySeconds,
        static_cast<double>(report.stats.largestReductionDb));
    writeStandardOutput(text);
    return kExitOk;
}

} // namespace hollowtap

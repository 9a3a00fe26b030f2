#include "Commands.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "AudioFile.hpp"
#include "BundleLocator.hpp"
#include "CliError.hpp"
#include "DemoScene.hpp"
#include "LevelPlot.hpp"
#include "OutputFile.hpp"
#include "Progress.hpp"

namespace hollowtap {

using namespace tavelin;

namespace {

std::string baseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void printNotice(const std::string& text)
{
    std::cerr << "hollowtap: note: " << text << '\n';
}

// Program, then the detector source the files imply, then each --set in order.
ControlChoice chooseControls(const Options& options)
{
    ControlChoice choice;
    if (options.program)
        choice.program = findProgram(*options.program);
    const bool listenToTrack = options.source == DetectorSource::Track ||
                               (options.source == DetectorSource::Unspecified && !options.sidechainPath);
    if (listenToTrack || options.source == DetectorSource::Sidechain)
        choice.assignments.push_back({kSource, listenToTrack ? 1.0f : 0.0f});
    for (const std::string& text : options.assignments)
        choice.assignments.push_back(parseAssignment(text, choice.notices));
    if (choice.values()[kSource] == 0.0f && !options.sidechainPath)
        choice.notices.push_back(
            "source=0 without --sidechain: the detector hears silence and nothing is ducked");
    return choice;
}

PlotLabels plotLabels(const RenderReport& report)
{
    PlotLabels labels;
    labels.title =
        baseName(report.trackPath) + (report.sidechainPath ? " ducked by " + baseName(*report.sidechainPath)
                                                           : std::string(" ducked by itself"));
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "largest reduction %.1f dB, over 1 dB for %.0f %% of the time",
                  report.stats.largestReductionDb, duckedPercent(report.stats));
    labels.subtitle =
        (report.program ? std::string("Program \"") + kFactoryPrograms[*report.program].name + "\", "
                        : std::string("Default settings, ")) +
        numbers;
    return labels;
}

} // namespace

RenderReport renderFile(const Options& options)
{
    const ControlChoice controls = chooseControls(options);
    for (const std::string& notice : controls.notices)
        printNotice(notice);

    AudioReader track(options.trackPath, "track");
    std::unique_ptr<LeadStream> lead;
    std::vector<std::string> inputs = {options.trackPath};
    std::optional<int> leadSampleRate;
    if (options.sidechainPath) {
        auto leadReader = std::make_unique<AudioReader>(*options.sidechainPath, "sidechain");
        if (leadReader->format().sampleRate != track.format().sampleRate)
            leadSampleRate = leadReader->format().sampleRate;
        lead = std::make_unique<LeadStream>(std::move(leadReader), track.format().sampleRate);
        inputs.push_back(*options.sidechainPath);
    }
    const AudioFormat outputFormat = outputFormatFor(options.outputPath, track.format());
    checkOutputPath(options.outputPath, inputs, options.force);
    if (options.plotPath) {
        if (*options.plotPath == options.outputPath)
            throw CliError("--plot and -o name the same file \"" + options.outputPath + "\"");
        checkOutputPath(*options.plotPath, inputs, options.force);
    }

    const std::string bundle = locateBundle(options.pluginPath);
    std::unique_ptr<RenderBackend> backend = openBackend(bundle);
    if (controls.program)
        backend->chooseProgram(*controls.program);
    for (const ParameterAssignment& assignment : controls.assignments)
        backend->setControl(assignment.index, assignment.value);

    RenderReport report;
    report.trackPath = options.trackPath;
    report.sidechainPath = options.sidechainPath;
    report.outputPath = options.outputPath;
    report.plotPath = options.plotPath;
    report.pluginPath = backend->description();
    report.program = controls.program;
    report.controls = controls.values();
    report.channels = track.format().channels;
    report.leadSampleRate = leadSampleRate;
    report.integerOutput = isIntegerSubtype(outputFormat.format);

    OutputFile output(options.outputPath, inputs, options.force);
    AudioWriter writer(output.temporaryPath(), outputFormat, options.outputPath);
    LevelTrace trace(options.plotPath ? kPlotSlices : 0);
    {
        Progress progress("rendering " + baseName(options.trackPath));
        report.stats =
            renderStreams({track, lead.get(), writer}, *backend, options.plotPath ? &trace : nullptr,
                          [&](double fraction) { progress.update(fraction); });
    }
    writer.close();

    if (options.plotPath) {
        inputs.push_back(options.outputPath);
        OutputFile plot(*options.plotPath, inputs, options.force);
        writeLevelPlot(plot.temporaryPath(), trace,
                       static_cast<double>(report.stats.frames) / report.stats.sampleRate,
                       plotLabels(report));
        output.commit();
        plot.commit();
    } else {
        output.commit();
    }
    return report;
}

int runRender(const Options& options)
{
    const RenderReport report = renderFile(options);
    std::cout << (options.json ? summaryJson(report) + "\n" : summaryText(report));
    return kExitOk;
}

int printParameters()
{
    // What each switch value means; every other control is continuous.
    struct SwitchMeaning {
        uint32_t index;
        const char* meaning;
    };
    // clang-format off
    static constexpr SwitchMeaning kSwitchMeanings[] = {
        {kSource, "0 sidechain, 1 the track itself"},
        {kKeyFilter, "0 full band, 1 band-passed"},
        {kMode, "0 bell on the zone, 1 whole band"},
        {kMonitor, "0 normal, 1 detector, 2 what is removed"},
        {kBypass, "0 on, 1 bypassed"},
        {kLink, "1 detector band follows the zone, 0 key_frequency/key_width"},
    };
    // clang-format on
    std::printf("%-14s %-21s %-5s %8s %8s %8s\n", "symbol", "name", "unit", "min", "max", "default");
    for (uint32_t i = 0; i < kParameterCount; ++i) {
        if (i == kInputParameterCount)
            std::printf("\nRead-only meters, which the plug-in reports and --set does not take:\n");
        const ParameterInfo& param = kParameterTable[i];
        std::printf("%-14s %-21s %-5s %8g %8g %8g", param.symbol, param.name, param.unit, param.min,
                    param.max, param.def);
        for (const SwitchMeaning& entry : kSwitchMeanings)
            if (entry.index == i)
                std::printf("  (%s)", entry.meaning);
        std::printf("\n");
    }
    return kExitOk;
}

int printPrograms()
{
    constexpr uint32_t kShown[] = {kFrequency, kWidth, kThreshold, kRatio, kDepth, kAttack, kHold, kRelease};
    std::printf("%-2s %-30s", "N", "name");
    for (uint32_t index : kShown)
        std::printf(" %9s", kParameterTable[index].symbol);
    std::printf("  cut\n");
    for (uint32_t p = 0; p < kProgramCount; ++p) {
        std::printf("%-2u %-30s", p + 1, kFactoryPrograms[p].name);
        for (uint32_t index : kShown)
            std::printf(" %9g", kFactoryPrograms[p].values[index]);
        std::printf("  %s\n", kFactoryPrograms[p].values[kMode] >= 0.5f ? "whole band" : "bell");
    }
    std::printf("\nChoose one with --program N or --program NAME; --set changes single values after it.\n");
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
        OutputFile file(path, {}, true);
        AudioWriter writer(file.temporaryPath(), wav24, path);
        writer.write(signal.left.data(), signal.right.data(), signal.left.size());
        writer.close();
        file.commit();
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
    AudioReader(render.outputPath, "ducked track")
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

    std::printf("Demo written to %s/\n", folder.c_str());
    std::printf("  lead-kick.wav      the lead: a kick drum, entering at 0:%02.0f\n", scene.kickEntrySeconds);
    std::printf("  track-dry.wav      the track: a bass line and a pad\n");
    std::printf("  track-ducked.wav   the track through Tavelin Hollowtap, program \"%s\"\n",
                kFactoryPrograms[0].name);
    std::printf("  mix-dry.wav        kick + dry track\n");
    std::printf("  mix-ducked.wav     kick + ducked track\n");
    std::printf("  ducking.png        levels and gain reduction over time\n");
    std::printf(
        "Listen to mix-dry.wav, then mix-ducked.wav: from 0:%02.0f the bass dips by up to %.1f dB around "
        "80 Hz under every kick, so the kick punches through, while the pad above it stays as it was.\n",
        scene.kickEntrySeconds, report.stats.largestReductionDb);
    return kExitOk;
}

} // namespace hollowtap

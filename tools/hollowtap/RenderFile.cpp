#include "RenderFile.hpp"

#include <cctype>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "AudioWriter.hpp"
#include "BundleLocator.hpp"
#include "CliError.hpp"
#include "Hints.hpp"
#include "LibraryMessages.hpp"
#include "OutputFile.hpp"
#include "OutputFormat.hpp"
#include "Progress.hpp"
#include "StandardStreams.hpp"

namespace hollowtap {

using namespace tavelin;

namespace {

// Lead and track lengths closer than this are taken as equal, s: resampling
// may end a lead a frame early or late.
constexpr double kLengthTolerance = 0.001;

std::string baseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

double secondsOf(int64_t frames, int sampleRate)
{
    return static_cast<double>(frames) / sampleRate;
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

// Two lengths in seconds with as many decimals as it takes to tell them apart.
std::pair<std::string, std::string> distinctSeconds(double first, double second)
{
    for (int decimals = 2;; ++decimals) {
        char a[32], b[32];
        std::snprintf(a, sizeof a, "%.*f s", decimals, first);
        std::snprintf(b, sizeof b, "%.*f s", decimals, second);
        if (std::string(a) != b || decimals == 6)
            return {a, b};
    }
}

// What an input held against what it promised: damage, a cut-off end. Only a
// file read to its end can have ended early; one that the render stopped
// reading (a lead longer than the track) holds what it holds.
std::optional<std::string> shortfallOf(const AudioReader& file, const std::string& consequence)
{
    const std::string name = "the " + file.role() + " file " + quoted(file.path());
    if (!file.damage().empty())
        return name + " is damaged: " + file.damage() + "; " + consequence;
    const std::optional<int64_t>& promised = file.promisedFrames();
    if (!file.reachedEnd() || !promised || file.framesRead() >= *promised)
        return std::nullopt;
    const int rate = file.format().sampleRate;
    const auto [read, stated] =
        distinctSeconds(secondsOf(file.framesRead(), rate), secondsOf(*promised, rate));
    return name + " ends after " + read + " although its header promises " + stated + "; " + consequence;
}

std::string nonFiniteWarning(const std::string& what, int64_t count)
{
    return what + " holds " + std::to_string(count) + (count == 1 ? " sample that is" : " samples that are") +
           " NaN or infinite; the plug-in hears them as silence and the peaks leave them out";
}

// The lead's length, and how it was fitted to the track.
void describeLead(RenderReport& report, const LeadStream& lead)
{
    const AudioReader& file = lead.file();
    const double padded = secondsOf(lead.paddedFrames(), report.stats.sampleRate);
    report.leadPaddedSeconds = padded >= kLengthTolerance ? padded : 0.0;
    // Read to its end, a lead is as long as it turned out to be; else as its
    // header says. One that says nothing is at least as long as what was read.
    const std::optional<int64_t>& promised = file.promisedFrames();
    report.leadLengthKnown = file.reachedEnd() || promised.has_value();
    const int64_t frames =
        file.reachedEnd() || !promised ? file.framesRead() : std::max(file.framesRead(), *promised);
    report.leadSeconds = secondsOf(frames, file.format().sampleRate);
    const double cut = report.leadSeconds - secondsOf(report.stats.frames, report.stats.sampleRate);
    if (!report.leadLengthKnown)
        report.leadCutSeconds.reset();
    else
        report.leadCutSeconds = !lead.ended() && cut >= kLengthTolerance ? cut : 0.0;
}

void addWarningsAndNotes(RenderReport& report, const AudioReader& track, const LeadStream* lead,
                         const OutputChoice& output)
{
    if (const auto shortfall = shortfallOf(track, "the output is as long as what it holds"))
        report.warnings.push_back(*shortfall);
    if (lead != nullptr)
        if (const auto shortfall = shortfallOf(lead->file(), "the detector hears silence after that"))
            report.warnings.push_back(*shortfall);
    if (report.stats.trackNonFinite > 0)
        report.warnings.push_back(nonFiniteWarning("the track", report.stats.trackNonFinite));
    if (report.stats.leadNonFinite > 0)
        report.warnings.push_back(nonFiniteWarning("the sidechain", report.stats.leadNonFinite));

    if (!output.note.empty())
        report.notes.push_back(output.note);
    if (report.stats.frames == 0)
        report.notes.push_back("the track holds no audio (0 frames), so neither does the output");
    for (const std::string& note : listeningNotes(report.controls))
        report.notes.push_back(note);
    report.hints = duckingHints(report);
}

// Refuses an empty render into a container that cannot hold one: libsndfile
// would leave a file that no reader opens.
void checkEmptyOutput(const RenderStats& stats, const OutputChoice& output, const std::string& outputPath)
{
    if (stats.frames == 0 && !output.holdsNoFrames)
        throw CliError("the track holds no audio (0 frames), and an empty " + output.label +
                       " file is one that players cannot open; \"" + outputPath +
                       "\" is not written. Choose .wav, .aiff or .ogg for an empty output");
}

} // namespace

PlotLabels plotLabels(const RenderReport& report)
{
    PlotLabels labels;
    const std::string track = baseName(report.trackPath);
    if (detectorHearsTrack(report))
        labels.title = track + " ducked by itself";
    else if (report.sidechainPath)
        labels.title = track + " ducked by " + baseName(*report.sidechainPath);
    else
        labels.title = track + " with a silent sidechain";
    // The lead is drawn when there is one: as what ducked the track, or as read but not heard.
    if (report.sidechainPath)
        labels.leadLegend = detectorHearsTrack(report) ? "sidechain (not heard)" : "lead (sidechain)";
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "; largest reduction %.1f dB, over 1 dB for %.0f %% of the time",
                  report.stats.largestReductionDb, duckedPercent(report.stats));
    std::string subtitle = settingsText(report.program, report.controls) + numbers;
    subtitle[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(subtitle[0])));
    // cairo draws UTF-8 only; a file name need not be.
    labels.title = validUtf8(labels.title);
    labels.subtitle = validUtf8(subtitle);
    return labels;
}

namespace {

// The steps of a render; `step` says which one runs, for an error that only
// the system can name (memory, threads).
RenderReport renderSteps(const Options& options, const char*& step)
{
    const ControlChoice controls = chooseControls(options);
    for (const std::string& notice : controls.notices)
        tellUser("note", notice);

    std::vector<NamedFile> inputs = {{options.trackPath, "the track file"}};
    if (options.sidechainPath)
        inputs.push_back({*options.sidechainPath, "the sidechain file"});
    std::vector<NamedFile> outputs = {{options.outputPath, "-o"}};
    if (options.plotPath)
        outputs.push_back({*options.plotPath, "--plot"});
    checkOutputs(outputs, inputs, options.force);

    step = "opening the inputs";
    AudioReader track(options.trackPath, "track", options.acceptDamaged);
    std::unique_ptr<LeadStream> lead;
    if (options.sidechainPath)
        lead = std::make_unique<LeadStream>(
            std::make_unique<AudioReader>(*options.sidechainPath, "sidechain", options.acceptDamaged),
            track.format().sampleRate);
    OutputChoice outputChoice =
        chooseOutputFormat(options.outputPath, track.format(), track.expectedFrames());

    step = "loading the plug-in";
    std::unique_ptr<RenderBackend> backend = openBackend(locateBundle(options.pluginPath));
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
    if (lead && lead->isResampled())
        report.leadSampleRate = lead->file().format().sampleRate;
    report.integerOutput = clipsBeyondFullScale(outputChoice.format.format);

    step = "rendering";
    // Both files are begun now, in the folders as they are now.
    OutputFile output(options.outputPath, options.force);
    std::optional<OutputFile> plot;
    if (options.plotPath)
        plot.emplace(*options.plotPath, options.force);
    AudioWriter writer(output.descriptor(), outputChoice.format, options.outputPath,
                       WriteRules{outputChoice.rf64MayEndAsWav, outputChoice.sizeLimit});
    std::optional<LevelTrace> trace;
    if (options.plotPath)
        trace.emplace(kPlotColumns);
    {
        Progress progress("rendering " + baseName(options.trackPath));
        const std::optional<int64_t> total = track.expectedFrames();
        const int rate = track.format().sampleRate;
        report.stats = renderStreams(
            {track, lead.get(), writer}, *backend, trace ? &*trace : nullptr, [&](int64_t frames) {
                passOnLibraryMessages();
                progress.update(total && *total > 0
                                    ? std::optional<double>(static_cast<double>(frames) / *total)
                                    : std::nullopt,
                                secondsOf(frames, rate));
            });
    }
    writer.close();
    checkEmptyOutput(report.stats, outputChoice, options.outputPath);
    if (writer.wroteRf64() && outputChoice.rf64MayEndAsWav) {
        outputChoice.label = "RF64";
        outputChoice.note = rf64Note(options.outputPath);
    }
    report.outputFormat = outputDescription(outputChoice);
    if (lead)
        describeLead(report, *lead);
    addWarningsAndNotes(report, track, lead.get(), outputChoice);

    if (plot) {
        step = "drawing the picture";
        writeLevelPlot(plot->descriptor(), *options.plotPath, *trace, report.stats.sampleRate,
                       plotLabels(report));
        commitOutputs({&output, &*plot});
    } else {
        commitOutputs({&output});
    }
    return report;
}

} // namespace

RenderReport renderFile(const Options& options)
{
    const char* step = "checking the files";
    try {
        return renderSteps(options, step);
    } catch (const std::bad_alloc&) {
        throw CliError(std::string("out of memory while ") + step);
    } catch (const std::system_error& error) {
        throw CliError(std::string("failed while ") + step + ": " + error.code().message());
    }
}

} // namespace hollowtap

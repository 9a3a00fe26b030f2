#include "RenderFile.hpp"

#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>

#include "AudioWriter.hpp"
#include "BundleLocator.hpp"
#include "CliError.hpp"
#include "Hints.hpp"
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

std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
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

// What an input held against what it promised: damage, a cut-off end.
std::optional<std::string> shortfallOf(const AudioReader& file, const std::string& consequence)
{
    const std::string name = "the " + file.role() + " file " + quoted(file.path());
    if (!file.damage().empty())
        return name + " is damaged: " + file.damage() + "; " + consequence;
    const int rate = file.format().sampleRate;
    if (file.framesRead() < file.promisedFrames())
        return name + " ends after " + secondsText(secondsOf(file.framesRead(), rate)) +
               " although its header promises " + secondsText(secondsOf(file.promisedFrames(), rate)) + "; " +
               consequence;
    return std::nullopt;
}

std::string nonFiniteWarning(const std::string& what, int64_t count)
{
    return what + " holds " + std::to_string(count) +
           " samples that are NaN or infinite; the plug-in hears them as silence and the peaks leave them "
           "out";
}

// The lead's length as read, and how it was fitted to the track.
void describeLead(RenderReport& report, const LeadStream& lead)
{
    const AudioReader& file = lead.file();
    const int rate = file.format().sampleRate;
    // A lead read to its end is as long as it turned out to be; one cut short, as its header says.
    const int64_t frames =
        lead.ended() ? file.framesRead() : std::max(file.framesRead(), file.promisedFrames());
    report.leadSeconds = secondsOf(frames, rate);
    const double padded = secondsOf(lead.paddedFrames(), report.stats.sampleRate);
    const double cut = report.leadSeconds - secondsOf(report.stats.frames, report.stats.sampleRate);
    report.leadPaddedSeconds = padded >= kLengthTolerance ? padded : 0.0;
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

RenderReport renderFile(const Options& options)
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

    AudioReader track(options.trackPath, "track", options.acceptDamaged);
    std::unique_ptr<LeadStream> lead;
    if (options.sidechainPath)
        lead = std::make_unique<LeadStream>(
            std::make_unique<AudioReader>(*options.sidechainPath, "sidechain", options.acceptDamaged),
            track.format().sampleRate);
    const OutputChoice outputChoice = chooseOutputFormat(options.outputPath, track.format());

    std::unique_ptr<RenderBackend> backend = openBackend(locateBundle(options.pluginPath));
    if (controls.program)
        backend->chooseProgram(*controls.program);
    for (const ParameterAssignment& assignment : controls.assignments)
        backend->setControl(assignment.index, assignment.value);

    RenderReport report;
    report.trackPath = options.trackPath;
    report.sidechainPath = options.sidechainPath;
    report.outputPath = options.outputPath;
    report.outputFormat = outputChoice.description;
    report.plotPath = options.plotPath;
    report.pluginPath = backend->description();
    report.program = controls.program;
    report.controls = controls.values();
    report.channels = track.format().channels;
    if (lead && lead->isResampled())
        report.leadSampleRate = lead->file().format().sampleRate;
    report.integerOutput = clipsBeyondFullScale(outputChoice.format.format);

    OutputFile output(options.outputPath, options.force);
    AudioWriter writer(output.descriptor(), outputChoice.format, options.outputPath);
    std::optional<LevelTrace> trace;
    if (options.plotPath)
        trace.emplace(kPlotColumns);
    {
        Progress progress("rendering " + baseName(options.trackPath));
        report.stats = renderStreams({track, lead.get(), writer}, *backend, trace ? &*trace : nullptr,
                                     [&](double fraction) { progress.update(fraction); });
    }
    writer.close();
    if (lead)
        describeLead(report, *lead);
    addWarningsAndNotes(report, track, lead.get(), outputChoice);

    if (options.plotPath) {
        OutputFile plot(*options.plotPath, options.force);
        writeLevelPlot(plot.descriptor(), *options.plotPath, *trace, report.stats.sampleRate,
                       plotLabels(report));
        commitOutputs({&output, &plot});
    } else {
        commitOutputs({&output});
    }
    return report;
}

} // namespace hollowtap

// Pieces of the tool that need no process: the picture's trace and labels,
// and the JSON's numbers.
#include <gtest/gtest.h>

#include <vector>

#include "LevelPlot.hpp"
#include "LevelTrace.hpp"
#include "RenderFile.hpp"

namespace clitest {
namespace {

using namespace hollowtap;

// Adds `frames` frames in blocks of 256 at a constant level.
void addFrames(LevelTrace& trace, int64_t frames, float level, float reductionDb)
{
    std::vector<float> block(256, level);
    const float* channels[2] = {block.data(), block.data()};
    for (int64_t done = 0; done < frames; done += 256) {
        const auto count = static_cast<size_t>(std::min<int64_t>(256, frames - done));
        trace.add(channels, channels, channels, count, reductionDb);
    }
}

TEST(LevelTrace, SpansExactlyTheFramesGivenWithABoundedNumberOfSlices)
{
    // No length in advance: a file cut short fills the picture as a whole one does.
    for (const int64_t frames : {int64_t{1000}, int64_t{48000 * 4}, int64_t{48000 * 3600}}) {
        LevelTrace trace(kPlotColumns);
        addFrames(trace, frames, 0.5f, 3.0f);
        EXPECT_EQ(trace.frames(), frames);
        EXPECT_LE(trace.slices(), 2 * kPlotColumns);
        EXPECT_GE(static_cast<int64_t>(trace.slices()) * trace.sliceFrames(), frames);
        EXPECT_LT(static_cast<int64_t>(trace.slices() - 1) * trace.sliceFrames(), frames);
        if (frames > static_cast<int64_t>(16 * 2 * kPlotColumns)) {
            EXPECT_GE(trace.slices(), kPlotColumns) << frames;
        }
    }
}

TEST(LevelTrace, MergedSlicesKeepTheirPeaksAndAverageTheirReduction)
{
    LevelTrace trace(4);
    // Eight slices of 16 frames fill it; the ninth merges them into four of 32.
    addFrames(trace, 16, 0.25f, 2.0f);
    addFrames(trace, 16, 0.5f, 6.0f);
    addFrames(trace, 16 * 7, 0.1f, 0.0f);
    ASSERT_EQ(trace.sliceFrames(), 32);
    EXPECT_FLOAT_EQ(trace.trackPeak(0), 0.5f);
    EXPECT_FLOAT_EQ(trace.largestReductionDb(0), 6.0f);
    EXPECT_FLOAT_EQ(trace.meanReductionDb(0), 4.0f);
    EXPECT_FLOAT_EQ(trace.trackPeak(1), 0.1f);
}

TEST(LevelTrace, LeavesNonFiniteSamplesOutOfThePeaks)
{
    EXPECT_FLOAT_EQ(finitePeak(std::vector<float>{0.25f, INFINITY, -NAN, -0.5f}.data(), 4, 0.0f), 0.5f);
}

RenderReport reportWith(std::optional<std::string> sidechain, float source)
{
    RenderReport report;
    report.trackPath = "music/bed.wav";
    report.sidechainPath = std::move(sidechain);
    report.controls = ControlChoice{}.values();
    report.controls[tavelin::kSource] = source;
    report.controls[tavelin::kThreshold] = -40.0f;
    return report;
}

TEST(PlotLabels, TellWhatTheDetectorHeardAndTheSettingsUsed)
{
    EXPECT_EQ(plotLabels(reportWith("voice/take 2.wav", 0.0f)).title, "bed.wav ducked by take 2.wav");
    EXPECT_EQ(plotLabels(reportWith("voice/take 2.wav", 1.0f)).title, "bed.wav ducked by itself");
    EXPECT_EQ(plotLabels(reportWith(std::nullopt, 0.0f)).title, "bed.wav with a silent sidechain");
    const PlotLabels labels = plotLabels(reportWith("voice.wav", 0.0f));
    EXPECT_EQ(labels.subtitle.rfind("The plug-in's defaults; threshold=-40; largest reduction 0.0 dB", 0), 0u)
        << labels.subtitle;

    // The lead is drawn, and named, only where there is one.
    EXPECT_EQ(plotLabels(reportWith("voice.wav", 0.0f)).leadLegend, "lead (sidechain)");
    EXPECT_EQ(plotLabels(reportWith("voice.wav", 1.0f)).leadLegend, "sidechain (not heard)");
    EXPECT_EQ(plotLabels(reportWith(std::nullopt, 1.0f)).leadLegend, "");

    RenderReport latin1 = reportWith("caf\xe9.wav", 0.0f);
    EXPECT_EQ(plotLabels(latin1).title, "bed.wav ducked by caf\xef\xbf\xbd.wav") << "cairo draws UTF-8 only";
}

// Rounded to their decimals as the JSON prints them: 47.41, not the double
// nearest to 4741 times 0.01 (47.410000000000004).
TEST(SummaryJson, PrintsRoundedNumbersWithTheirDecimalsOnly)
{
    RenderReport report = reportWith("voice.wav", 0.0f);
    report.stats.frames = 10000;
    report.stats.duckedFrames = 4741;
    report.stats.detectorPeakDb = -12.345f;
    report.leadSeconds = 0.3;
    report.leadPaddedSeconds = 0.7;
    const std::string json = summaryJson(report);
    EXPECT_NE(json.find("\"ducked_percent\":47.41,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"detector_peak_db\":-12.35,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"sidechain_padded_seconds\":0.7,"), std::string::npos) << json;
}

} // namespace
} // namespace clitest

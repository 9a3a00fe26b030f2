// What the editor costs a producer, measured the way a DAW hosts it: the VST3
// bundle in our host, the editor in an X window on the host's run loop, an
// audio thread running the processor at real-time pace (48 kHz, 512-frame
// blocks) and the meters it sends forwarded to the controller every 16 ms.
// For each window size it measures three stretches:
//   idle        nothing playing (the processor runs on silence);
//   meters      music on track and sidechain, so every meter moves;
//   automation  music, and the host moves the threshold every 16 ms.
// It reports CPU per second of wall time for the editor (this process less
// its audio thread, llvmpipe's threads included) and for the X server, the
// frames the editor put on screen, and CPU per frame.
//
// Usage: bench_editor_host [--seconds S] [--rounds N] [--only STRETCH] [bundle.vst3 ...]
// With several bundles or rounds, each measurement runs in its own process,
// bundles interleaved round by round, and the round with the least editor
// CPU is kept per bundle, size and stretch. Run it under
//   xvfb-run -a -s "-screen 0 2560x1600x24" (1800 x 1300 must fit the screen).
#include "CpuClocks.hpp"
#include "RealtimeAudio.hpp"

#include "ParameterTable.hpp"
#include "Vst3Host.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

using namespace hollowtap;
using namespace std::chrono;

namespace {

constexpr double kSampleRate = 48000.0;
constexpr int kBlockFrames = 512;
constexpr milliseconds kForwardInterval{16};
constexpr double kWarmupSeconds = 1.5;

struct WindowSize {
    int width;
    int height;
};
constexpr WindowSize kSizes[] = {{900, 650}, {1800, 1300}};

enum class Stretch { Idle, Meters, Automation };
constexpr Stretch kStretches[] = {Stretch::Idle, Stretch::Meters, Stretch::Automation};
const char* nameOf(Stretch s)
{
    return s == Stretch::Idle ? "idle" : s == Stretch::Meters ? "meters" : "automation";
}

struct Result {
    std::string size;
    std::string stretch;
    double framesPerSecond = 0;
    double editorCore = 0; // share of one core
    double xCore = -1;
    double faultsPerFrame = 0;
    double audioCore = 0;
};

// Runs the host's main thread for a while: the run loop, and every 16 ms the
// meters (and, for automation, a moving threshold) to the controller.
void drive(host::EditorHost& editor, bench::RealtimeAudio& audio, host::PluginInstance& plugin,
           Stretch stretch, double seconds)
{
    const auto start = steady_clock::now();
    const auto end = start + duration_cast<steady_clock::duration>(duration<double>(seconds));
    auto tick = start + kForwardInterval;
    const Steinberg::Vst::ParamID threshold = tavelin::kThreshold + host::kParameterIdOffset;
    int ticks = 0;
    while (steady_clock::now() < end) {
        const auto now = steady_clock::now();
        editor.pump(std::max(steady_clock::duration::zero(), tick - now));
        audio.forwardToController();
        if (stretch == Stretch::Automation) {
            // -40 to -20 dB and back every two seconds.
            const double phase = 0.5 + 0.5 * std::sin(++ticks * 0.016 * M_PI);
            plugin.controller()->setParamNormalized(threshold,
                                                    plugin.normalizedFromPlain(threshold, -40 + 20 * phase));
        }
        tick += kForwardInterval;
    }
}

// Runs the host until no meter has changed for a second: a reduction fading
// after the music stopped still repaints.
void settle(host::EditorHost& editor, bench::RealtimeAudio& audio)
{
    const auto giveUp = steady_clock::now() + seconds(20);
    int quietTicks = 0;
    while (quietTicks < 60 && steady_clock::now() < giveUp) {
        editor.pump(kForwardInterval);
        quietTicks = audio.forwardToController() == 0 ? quietTicks + 1 : 0;
    }
}

const char* gOnly = nullptr; // measure only this stretch (for a profiler)

bool measureBundle(const std::string& bundle, double seconds, std::vector<Result>& results,
                   std::string& error)
{
    auto module = host::PluginModule::load(bundle, error);
    if (!module)
        return false;
    auto plugin = host::PluginInstance::create(module, error);
    if (!plugin)
        return false;
    plugin->setSidechainActive(true);
    plugin->setupProcessing(kSampleRate, kBlockFrames);
    plugin->start();
    {
        bench::RealtimeAudio audio(*plugin, kSampleRate, kBlockFrames);
        host::EditorHost editor(*plugin);
        if (!editor.open(error))
            return false;
        const int xPid = bench::xServerPid();
        for (const WindowSize& size : kSizes) {
            const Steinberg::ViewRect rect = editor.resizeFromHost(size.width, size.height);
            if (rect.getWidth() != size.width || rect.getHeight() != size.height) {
                error =
                    "the editor refuses " + std::to_string(size.width) + " x " + std::to_string(size.height);
                return false;
            }
            for (Stretch stretch : kStretches) {
                if (gOnly != nullptr && std::strcmp(gOnly, nameOf(stretch)) != 0)
                    continue;
                audio.setPlaying(stretch != Stretch::Idle);
                if (stretch == Stretch::Idle)
                    settle(editor, audio);
                drive(editor, audio, *plugin, stretch, kWarmupSeconds);
                const bench::CpuSample a = bench::sampleCpu(audio.thread(), xPid);
                const long framesBefore = editor.framesShown();
                drive(editor, audio, *plugin, stretch, seconds);
                const long frames = editor.framesShown() - framesBefore;
                const bench::CpuSample b = bench::sampleCpu(audio.thread(), xPid);

                const double wall = b.wallSeconds - a.wallSeconds;
                const double audioCpu = b.threadSeconds - a.threadSeconds;
                Result r;
                r.size = std::to_string(size.width) + "x" + std::to_string(size.height);
                r.stretch = nameOf(stretch);
                r.framesPerSecond = static_cast<double>(frames) / wall;
                r.editorCore = (b.processSeconds - a.processSeconds - audioCpu) / wall;
                r.xCore = a.xServerSeconds >= 0 ? (b.xServerSeconds - a.xServerSeconds) / wall : -1;
                r.faultsPerFrame =
                    frames > 0 ? static_cast<double>(b.minorFaults - a.minorFaults) / frames : 0;
                r.audioCore = audioCpu / wall;
                results.push_back(r);
            }
        }
        audio.setPlaying(false);
    }
    plugin->stop();
    return true;
}

void printResult(const char* prefix, const Result& r)
{
    std::printf("%s%s %s %.3f %.5f %.5f %.1f %.5f\n", prefix, r.size.c_str(), r.stretch.c_str(),
                r.framesPerSecond, r.editorCore, r.xCore, r.faultsPerFrame, r.audioCore);
}

bool parseResult(const std::string& line, Result& r)
{
    std::istringstream in(line);
    std::string tag;
    return static_cast<bool>(in >> tag >> r.size >> r.stretch >> r.framesPerSecond >> r.editorCore >>
                             r.xCore >> r.faultsPerFrame >> r.audioCore) &&
           tag == "result";
}

// Runs one bundle's measurement in a fresh process; false if it failed.
bool measureInChild(const std::string& bundle, double seconds, std::vector<Result>& results)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string secondsText = std::to_string(seconds);
    std::vector<const char*> argv = {"/proc/self/exe", "--child", "--seconds", secondsText.c_str()};
    if (gOnly != nullptr) {
        argv.push_back("--only");
        argv.push_back(gOnly);
    }
    argv.push_back(bundle.c_str());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr,
                                    const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return false;
    }
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof(buffer))) > 0;)
        output.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        Result r;
        if (parseResult(line, r))
            results.push_back(r);
        else
            std::fprintf(stderr, "%s\n", line.c_str());
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 5;
    int rounds = 1;
    bool child = false;
    std::vector<std::string> bundles;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--only" && i + 1 < argc)
            gOnly = argv[++i];
        else if (arg == "--child")
            child = true;
        else
            bundles.push_back(arg);
    }
    if (bundles.empty())
        bundles.push_back(HOLLOWTAP_BUNDLE_PATH);
    if (std::getenv("DISPLAY") == nullptr) {
        std::puts("editor host bench: no DISPLAY, nothing measured (run under xvfb-run)");
        return 0;
    }

    if (child) {
        std::vector<Result> results;
        std::string error;
        if (!measureBundle(bundles.front(), seconds, results, error)) {
            std::fprintf(stderr, "%s: %s\n", bundles.front().c_str(), error.c_str());
            return 1;
        }
        for (const Result& r : results)
            printResult("result ", r);
        return 0;
    }

    // best[bundle][size + stretch]: the round with the least editor CPU.
    std::vector<std::map<std::string, Result>> best(bundles.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t b = 0; b < bundles.size(); ++b) {
            std::vector<Result> results;
            if (!measureInChild(bundles[b], seconds, results)) {
                std::fprintf(stderr, "measuring %s failed\n", bundles[b].c_str());
                return 1;
            }
            for (const Result& r : results) {
                auto [it, fresh] = best[b].try_emplace(r.size + " " + r.stretch, r);
                if (!fresh && r.editorCore < it->second.editorCore)
                    it->second = r;
            }
        }
    }

    std::printf(
        "Editor as a DAW hosts it: %.0f Hz, %d-frame blocks at real-time pace, meters forwarded every "
        "%lld ms\n",
        kSampleRate, kBlockFrames, static_cast<long long>(kForwardInterval.count()));
    std::printf("renderer: %s; %.1f s per stretch, best of %d round(s), bundles interleaved\n",
                bench::glRenderer().c_str(), seconds, rounds);
    std::printf("CPU as %% of one core; editor = this process less its audio thread\n\n");
    for (size_t b = 0; b < bundles.size(); ++b) {
        std::printf("%s\n", bundles[b].c_str());
        std::printf("  %-10s %-10s %8s %9s %10s %8s %10s %13s %8s\n", "size", "stretch", "frames/s",
                    "editor %", "editor ms/", "X %", "X ms/", "page faults/", "audio %");
        std::printf("  %-10s %-10s %8s %9s %10s %8s %10s %13s %8s\n", "", "", "", "", "frame", "", "frame",
                    "frame", "");
        for (const WindowSize& size : kSizes) {
            for (Stretch stretch : kStretches) {
                const std::string key =
                    std::to_string(size.width) + "x" + std::to_string(size.height) + " " + nameOf(stretch);
                const auto found = best[b].find(key);
                if (found == best[b].end())
                    continue;
                const Result& r = found->second;
                const double frames = r.framesPerSecond;
                auto perFrame = [&](double core) { return frames > 0.5 ? 1000.0 * core / frames : 0.0; };
                std::printf("  %-10s %-10s %8.1f %9.1f %10.2f %8.1f %10.2f %13.0f %8.1f\n", r.size.c_str(),
                            r.stretch.c_str(), frames, 100 * r.editorCore, perFrame(r.editorCore),
                            100 * r.xCore, perFrame(r.xCore), r.faultsPerFrame, 100 * r.audioCore);
            }
        }
        std::printf("\n");
    }
    return 0;
}

// The standalone without a JACK server: it plays through PulseAudio (here a
// server of the test's own, with null sinks instead of a sound card) or, when
// none answers, through ALSA's default device, says which, and keys the
// ducking with what it records.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "FormatScene.hpp"
#include "JackSession.hpp"
#include "PulseSession.hpp"

namespace hollowtap::formats {
namespace {

constexpr const char* kProgramFile = "hollowtap-jack";
constexpr double kTwoPi = 6.283185307179586;
// A JACK server nobody runs: the standalone has to do without.
const std::string kNoJack = "JACK_DEFAULT_SERVER=hollowtap-tests-no-jack";

bool standaloneHas(const std::string& system)
{
    const std::vector<std::string> systems = standaloneAudioSystems();
    return std::find(systems.begin(), systems.end(), system) != systems.end();
}

// env with one "NAME=value" entry set, replacing any of the same name.
std::vector<std::string> with(std::vector<std::string> env, const std::string& entry)
{
    const std::string name = entry.substr(0, entry.find('=') + 1);
    env.erase(
        std::remove_if(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; }),
        env.end());
    env.push_back(entry);
    return env;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An ALSA configuration of nothing but a default device on a PulseAudio
// server (ALSA's pulse plug-in, as on a desktop), so no sound card of the
// machine is ever opened. Returns the ALSA_CONFIG_PATH entry.
std::string alsaOnPulse(const std::string& folder, const std::string& serverAddress)
{
    const std::string path = folder + "/alsa.conf";
    std::ofstream conf(path);
    conf << "pcm.!default { type pulse server \"" << serverAddress << "\" }\n"
         << "ctl.!default { type pulse server \"" << serverAddress << "\" }\n";
    return "ALSA_CONFIG_PATH=" + path;
}

// Raw float samples, the one signal on every channel.
void writeRaw(const std::string& path, const std::vector<float>& signal, int channels)
{
    std::vector<float> frames;
    for (float v : signal)
        frames.insert(frames.end(), static_cast<size_t>(channels), v);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(frames.data()), static_cast<std::streamsize>(frames.size() * 4));
}

std::vector<float> readLeft(const std::string& path)
{
    const std::string bytes = readFile(path);
    std::vector<float> left(bytes.size() / 8);
    for (size_t i = 0; i < left.size(); ++i)
        std::memcpy(&left[i], bytes.data() + i * 8, 4);
    return left;
}

// A sine of that amplitude, sounding for `on` seconds of every `period`
// (the whole time if on == period).
std::vector<float> tone(double frequency, double amplitude, double seconds, double on, double period)
{
    std::vector<float> out(static_cast<size_t>(seconds * kSampleRate));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        if (std::fmod(t, period) < on)
            out[i] = static_cast<float>(amplitude * std::sin(kTwoPi * frequency * t));
    }
    return out;
}

// Amplitude of the component at `frequency` in [first, first + count).
double amplitudeAt(const std::vector<float>& signal, double frequency, size_t first, size_t count)
{
    double s = 0.0, c = 0.0;
    for (size_t i = first; i < first + count; ++i) {
        const double phase = kTwoPi * frequency * static_cast<double>(i) / kSampleRate;
        s += signal[i] * std::sin(phase);
        c += signal[i] * std::cos(phase);
    }
    return 2.0 * std::hypot(s, c) / static_cast<double>(count);
}

double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1))];
}

class NativeAudioTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (standalone)
            standalone->stop(SIGINT, 10000);
    }

    void startPulse(const std::vector<std::string>& commands)
    {
        std::string error;
        pulse = PulseServer::start(commands, error);
        ASSERT_TRUE(pulse) << error;
    }

    // Starts the standalone without a display and waits until it says what it
    // plays through; that line, or empty if it never said so.
    std::string startStandalone(const std::vector<std::string>& env, const std::string& folder)
    {
        log = folder + "/standalone.log";
        standalone =
            std::make_unique<ChildProcess>(std::vector<std::string>{standaloneProgram()}, env, true, log);
        for (int wait = 0; wait < 300 && standalone->running(); ++wait) {
            const std::string text = readFile(log);
            const size_t line = text.find("Using ");
            if (line != std::string::npos && text.find('\n', line) != std::string::npos)
                return text.substr(line, text.find('\n', line) - line);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    std::unique_ptr<PulseServer> pulse;
    std::unique_ptr<ChildProcess> standalone;
    std::string log;
};

// The standalone's output, a null sink as the default one.
const std::string kSpeakers =
    "load-module module-null-sink sink_name=speakers rate=48000 sink_properties=device.description=Speakers";

TEST_F(NativeAudioTest, MicrophoneOnTheFirstPairDucksTheMusicOnTheSecond)
{
    if (!standaloneHas("PulseAudio"))
        GTEST_SKIP() << "this standalone has no PulseAudio";
    // A mono microphone (the monitor of a sink the test speaks into), then the
    // README's four-channel input device: the microphone looped into its first
    // pair, a sink for the music player on its second, its monitor the
    // default input.
    startPulse({kSpeakers, "set-default-sink speakers",
                "load-module module-null-sink sink_name=studio channels=1 rate=48000 "
                "sink_properties=device.description=Studio",
                "load-module module-null-sink sink_name=hollowtap_capture channels=4 rate=48000 "
                "sink_properties=device.description=Hollowtap-capture",
                "load-module module-remap-sink sink_name=hollowtap_voice master=hollowtap_capture channels=2 "
                "master_channel_map=front-left,front-center channel_map=front-left,front-right remix=no",
                "load-module module-remap-sink sink_name=hollowtap_music master=hollowtap_capture channels=2 "
                "master_channel_map=front-right,rear-center channel_map=front-left,front-right remix=no",
                "load-module module-loopback source=studio.monitor sink=hollowtap_voice "
                "source_dont_move=true sink_dont_move=true",
                "set-default-source hollowtap_capture.monitor"});
    if (HasFatalFailure())
        return;
    const std::string said = startStandalone(with(pulse->environment(), kNoJack), pulse->folder());
    ASSERT_NE(said.find("input \"Monitor of Hollowtap-capture\" (4 channels)"), std::string::npos)
        << said << "\n"
        << readFile(log);

    // The first program ducks 80 Hz by up to 6 dB. The voice, 100 Hz at -6 dBFS
    // (22 dB over the threshold), speaks 0.8 s in every 2 s over music that is
    // a steady 80 Hz at -12 dBFS.
    constexpr double kMusic = 80.0, kVoice = 100.0, kMusicAmplitude = 0.25;
    const std::string folder = pulse->folder();
    writeRaw(folder + "/music.raw", tone(kMusic, kMusicAmplitude, 9.0, 9.0, 9.0), 2);
    writeRaw(folder + "/voice.raw", tone(kVoice, 0.5, 9.0, 0.8, 2.0), 1);
    const auto tool = [&](std::vector<std::string> argv, int channels, const std::string& file) {
        argv.insert(argv.end(), {"--raw", "--format=float32le", "--rate=48000",
                                 "--channels=" + std::to_string(channels), folder + "/" + file});
        return pulse->spawn(argv);
    };
    auto recorder = tool({"parec", "-d", "speakers.monitor", "--latency-msec=20"}, 2, "out.raw");
    auto music = tool({"pacat", "-p", "-d", "hollowtap_music"}, 2, "music.raw");
    auto voice = tool({"pacat", "-p", "-d", "studio"}, 1, "voice.raw");
    std::this_thread::sleep_for(std::chrono::seconds(8));
    recorder->stop(SIGINT, 5000);

    // Levels in 0.1 s windows (whole cycles of both tones) while the music plays.
    const std::vector<float> out = readLeft(folder + "/out.raw");
    constexpr size_t kWindow = 4800;
    std::vector<double> music80, voice100;
    for (size_t first = 0; first + kWindow <= out.size(); first += kWindow) {
        const double level = amplitudeAt(out, kMusic, first, kWindow);
        if (level < 0.05 * kMusicAmplitude)
            continue;
        music80.push_back(level);
        voice100.push_back(amplitudeAt(out, kVoice, first, kWindow));
    }
    ASSERT_GE(music80.size(), 40u) << "too little music came out: " << out.size() << " frames recorded";

    // Between words the music passes as it is; under them it is 6 dB down;
    // the voice itself never reaches the output.
    const double open = quantile(music80, 0.85), ducked = quantile(music80, 0.15);
    std::printf("music %.2f dBFS between words, %.2f dBFS under them; voice at %.1f dBFS in the output\n",
                20.0 * std::log10(open), 20.0 * std::log10(ducked),
                20.0 * std::log10(quantile(voice100, 0.5)));
    EXPECT_NEAR(20.0 * std::log10(open / kMusicAmplitude), 0.0, 0.5);
    EXPECT_NEAR(20.0 * std::log10(open / ducked), 6.0, 1.0);
    EXPECT_LT(20.0 * std::log10(quantile(voice100, 0.5) / kMusicAmplitude), -40.0);
}

// The microphone as the default input, and what the standalone says.
struct SystemCase {
    const char* system;
    // Whether RtAudio's own PulseAudio client finds the server; when it does
    // not, the standalone plays through ALSA's default device on the same
    // server.
    bool pulseAnswers;
    const char* said;
    const char* recording;
};

TEST_F(NativeAudioTest, NamesTheAudioSystemAndOpensTheMicrophone)
{
    const SystemCase cases[] = {
        // A mono microphone (the server's sine source) is opened in its one channel.
        {"PulseAudio", true,
         "Using PulseAudio (no JACK server), output \"Speakers\", input \"Sine source at 440 Hz\" (1 "
         "channel), 48000 Hz",
         "float32le 1ch 48000Hz"},
        // ALSA's default device takes any channel count: two are opened.
        {"ALSA", false,
         "Using ALSA (no JACK server), output \"Default ALSA Device\", input \"Default ALSA Device\" (2 "
         "channels), "
         "48000 Hz",
         "float32le 2ch 48000Hz"},
    };
    if (standaloneAudioSystems().empty())
        GTEST_SKIP() << "this standalone has neither PulseAudio nor ALSA";
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.system);
        if (!standaloneHas(c.system)) {
            std::printf("this standalone has no %s\n", c.system);
            continue;
        }
        startPulse({kSpeakers, "set-default-sink speakers",
                    "load-module module-sine-source source_name=microphone rate=48000 frequency=440",
                    "set-default-source microphone"});
        if (HasFatalFailure())
            return;
        std::vector<std::string> env = with(pulse->environment(), kNoJack);
        env = with(env, alsaOnPulse(pulse->folder(), pulse->address()));
        if (!c.pulseAnswers)
            env = with(env, "PULSE_SERVER=unix:" + pulse->folder() + "/nobody-here");

        const std::string said = startStandalone(env, pulse->folder());
        EXPECT_EQ(said.substr(0, std::string(c.said).size()), c.said) << readFile(log);
        EXPECT_EQ(pulse->streamsOf("source-outputs", kProgramFile), std::vector<std::string>{c.recording});
        EXPECT_EQ(pulse->streamsOf("sink-inputs", kProgramFile),
                  std::vector<std::string>{"float32le 2ch 48000Hz"});
        standalone->stop(SIGINT, 10000);
        standalone.reset();
        pulse.reset();
    }
}

TEST_F(NativeAudioTest, StopsWithAMessageWithoutAnyAudioSystem)
{
    char folder[] = "/tmp/hollowtap-no-audio-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string nowhere = std::string("unix:") + folder + "/nobody-here";
    const std::vector<std::string> env = {kNoJack, "PULSE_SERVER=" + nowhere, "HOME=" + std::string(folder),
                                          alsaOnPulse(folder, nowhere)};
    standalone = std::make_unique<ChildProcess>(std::vector<std::string>{standaloneProgram()}, env, true,
                                                std::string(folder) + "/standalone.log");
    const int status = standalone->waitForExit(20000);
    const std::string text = readFile(std::string(folder) + "/standalone.log");
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << text;
    EXPECT_NE(text.find("Failed to create the JACK client"), std::string::npos) << text;
    if (!standaloneAudioSystems().empty()) {
        EXPECT_NE(text.find("Native audio driver was unable to start"), std::string::npos) << text;
    }
}

// What the standalone needs at run time is what the build was configured
// with, whatever else the building machine held: JACK itself is loaded only
// when present, and DPF's SDL2 fallback never comes in.
TEST_F(NativeAudioTest, LinksTheConfiguredAudioSystemsOnly)
{
    char folder[] = "/tmp/hollowtap-readelf-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string listing = std::string(folder) + "/dynamic.txt";
    ChildProcess readelf({"readelf", "--dynamic", standaloneProgram()}, {"LC_ALL=C"}, true, listing);
    const int status = readelf.waitForExit(10000);
    const std::string text = readFile(listing);
    std::filesystem::remove_all(folder);
    ASSERT_EQ(status, 0) << text;
    const auto needs = [&text](const char* library) {
        return text.find(std::string("[") + library) != std::string::npos;
    };
    EXPECT_EQ(needs("libpulse-simple.so"), standaloneHas("PulseAudio")) << text;
    EXPECT_EQ(needs("libasound.so"), standaloneHas("ALSA")) << text;
    EXPECT_FALSE(needs("libSDL2")) << text;
    EXPECT_FALSE(needs("libjack")) << text;
}

} // namespace
} // namespace hollowtap::formats

// The LV2 bundle in jalv, the LV2 reference host (Debian's console jalv), on a
// JACK server of the test's own: a scene played through it equals `hollowtap
// render` of the same files to one step of a 24-bit file, with no lag.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "AudioFiles.hpp"
#include "FormatScene.hpp"
#include "JackSession.hpp"

namespace hollowtap::formats {
namespace {

namespace fs = std::filesystem;

// One JACK period; the engine's output does not depend on the block length.
constexpr uint32_t kPeriod = 1024;
constexpr const char* kClient = "Hollowtap LV2";
constexpr const char* kUri = "urn:tavelin:hollowtap";
constexpr double kStep24 = 1.0 / 8388608.0; // one step of a 24-bit file at full scale 1

std::string portOf(const char* shortName)
{
    return std::string(kClient) + ":" + shortName;
}

// How jalv runs the plug-in.
struct JalvSetting {
    std::vector<std::string> controls{}; // SYMBOL=VALUE, each passed with -c
    std::string preset{};                // chosen at jalv's console before the scene plays
    std::string presetShows{};           // a line jalv's control list shows once it took the preset
    bool sidechain = true;               // false: the sidechain ports stay unplugged
};

class JalvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/hollowtap-jalv-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        // jalv finds our bundle alone, not the other formats beside it.
        fs::create_directory(folder / "lv2");
        fs::create_directory_symlink(HOLLOWTAP_LV2_BUNDLE, folder / "lv2" / "Tavelin-Hollowtap.lv2");

        scene = makeScene(1.5);
        clitest::Audio track, lead;
        track.sampleRate = lead.sampleRate = static_cast<int>(kSampleRate);
        track.channels = {scene.channels[0], scene.channels[1]};
        lead.channels = {scene.channels[2], scene.channels[3]};
        clitest::writeAudio(path("track.wav"), track);
        clitest::writeAudio(path("lead.wav"), lead);
        for (auto& channel : lead.channels)
            std::fill(channel.begin(), channel.end(), 0.0f);
        clitest::writeAudio(path("silence.wav"), lead);

        std::string error;
        server = JackServer::start(kPeriod, error);
        ASSERT_TRUE(server) << error;
        watcher = server->openClient("watcher");
        ASSERT_NE(watcher, nullptr);
    }
    void TearDown() override
    {
        if (watcher)
            jack_client_close(watcher);
        server.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::string path(const char* name) const { return (folder / name).string(); }

    // The scene through jalv. The dummy driver runs without real-time
    // priority, so a loaded machine can make it miss a cycle: such a take is
    // played again with a new jalv, a few times at most.
    Rendering playThroughJalv(const JalvSetting& setting)
    {
        // Line-buffered, so what jalv says reaches its file as it says it.
        std::vector<std::string> argv = {"stdbuf", "-oL", HOLLOWTAP_JALV, "-x", "-n", kClient};
        for (const std::string& control : setting.controls) {
            argv.push_back("-c");
            argv.push_back(control);
        }
        argv.push_back(kUri);
        const std::vector<std::string> env = {server->environment(), "LV2_PATH=" + path("lv2")};
        constexpr int kTakes = 4;
        for (int take = 1;; ++take) {
            ChildProcess jalv(argv, env, true, {true, path("jalv.txt")});
            EXPECT_TRUE(jalv.started());
            if (!server->waitForPort(watcher, portOf("lv2_audio_out_2").c_str(), 20000)) {
                ADD_FAILURE() << "jalv registered no ports:\n" << jalvSaid();
                return {};
            }
            if (!setting.preset.empty()) {
                // jalv finds presets once it has listed them.
                jalv.send("presets\npreset " + setting.preset + "\ncontrols\n");
                if (!waitForText(path("jalv.txt"), "\n" + setting.presetShows + "\n")) {
                    ADD_FAILURE() << "jalv did not take the preset:\n" << jalvSaid();
                    return {};
                }
            }
            // Let the plug-in run on silence with its values for a while, as a
            // DAW's does before playback starts.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));

            ScenePlayer player(*server, scene, 0);
            if (!player.ready()) {
                ADD_FAILURE() << "no player";
                return {};
            }
            const std::string side[2] = {setting.sidechain ? portOf("lv2_audio_in_3") : "",
                                         setting.sidechain ? portOf("lv2_audio_in_4") : ""};
            EXPECT_TRUE(player.connect({portOf("lv2_audio_in_1"), portOf("lv2_audio_in_2"), side[0], side[1]},
                                       "", {portOf("lv2_audio_out_1"), portOf("lv2_audio_out_2")}));
            if (!player.play(30000)) {
                ADD_FAILURE() << "the scene was not recorded in time";
                return {};
            }
            const int status = jalv.stop(SIGINT, 10000);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            if (player.contiguous())
                return player.recording();
            if (take == kTakes) {
                ADD_FAILURE() << "a JACK cycle was missed in every take";
                return {};
            }
            std::printf("take %d missed a JACK cycle; playing it again\n", take);
        }
    }

    // The track through `hollowtap render` with the given options.
    Rendering renderWithTool(const std::vector<std::string>& options)
    {
        std::vector<std::string> argv = {
            HOLLOWTAP_CLI,   "render",  path("track.wav"), "-o",
            path("ref.wav"), "--force", "--plugin",        HOLLOWTAP_VST3_BUNDLE};
        argv.insert(argv.end(), options.begin(), options.end());
        ChildProcess tool(argv, {}, false, {false, path("render.txt")});
        const int status = tool.wait(60000);
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            ADD_FAILURE() << "hollowtap render failed, status " << status;
            return {};
        }
        const clitest::Audio out = clitest::readAudio(path("ref.wav"));
        if (out.channels.size() != 2) {
            ADD_FAILURE() << "hollowtap wrote " << out.channels.size() << " channels";
            return {};
        }
        return {out.channels[0], out.channels[1]};
    }

    static void expectWithinOneStep(const Rendering& expected, const Rendering& actual)
    {
        const std::vector<float>* pairs[2][2] = {{&expected.left, &actual.left},
                                                 {&expected.right, &actual.right}};
        for (const auto& pair : pairs) {
            ASSERT_EQ(pair[0]->size(), pair[1]->size());
            double worst = 0.0;
            size_t where = 0;
            for (size_t i = 0; i < pair[0]->size(); ++i) {
                const double d = std::fabs(static_cast<double>((*pair[0])[i]) - (*pair[1])[i]);
                if (d > worst) {
                    worst = d;
                    where = i;
                }
            }
            EXPECT_LE(worst / kStep24, 1.0) << (pair[0] == &expected.left ? "left" : "right") << ": "
                                            << worst / kStep24 << " steps apart at frame " << where;
        }
    }

    static bool waitForText(const std::string& file, const std::string& text)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            std::ifstream in(file);
            const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (said.find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string jalvSaid() const
    {
        std::ifstream in(path("jalv.txt"));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    fs::path folder;
    Scene scene;
    std::unique_ptr<JackServer> server;
    jack_client_t* watcher = nullptr;
};

TEST_F(JalvTest, DefaultsWithTheSidechainSoundAsTheRenderer)
{
    const Rendering jalv = playThroughJalv({});
    expectWithinOneStep(renderWithTool({"--sidechain", path("lead.wav")}), jalv);
}

TEST_F(JalvTest, ValuesSetOnTheCommandLineSoundAsTheRenderer)
{
    const Rendering jalv = playThroughJalv({{"threshold=-40", "depth=9", "release=400", "mode=1", "mix=75"}});
    expectWithinOneStep(
        renderWithTool({"--sidechain", path("lead.wav"), "--set", "threshold=-40", "--set", "depth=9",
                        "--set", "release=400", "--set", "mode=1", "--set", "mix=75"}),
        jalv);
}

// Nothing on the sidechain, nothing ducked: the track comes out as it went in.
TEST_F(JalvTest, SidechainUnpluggedLeavesTheTrackDry)
{
    const Rendering jalv = playThroughJalv({{}, "", "", false});
    expectWithinOneStep(renderWithTool({"--sidechain", path("silence.wav")}), jalv);
    expectWithinOneStep({scene.channels[0], scene.channels[1]}, jalv);
}

TEST_F(JalvTest, FactoryPresetSoundsAsTheRenderersProgram)
{
    // "04 - Bombeo de banda completa", the only program that cuts the whole band.
    const Rendering jalv = playThroughJalv({{}, std::string(kUri) + "#preset004", "mode = 1.000000"});
    expectWithinOneStep(renderWithTool({"--sidechain", path("lead.wav"), "--program", "4"}), jalv);
}

} // namespace
} // namespace hollowtap::formats

// The JACK standalone on a JACK server of the test's own (dummy driver): its
// client and port names, its sound against the VST3 bundle's with the
// sidechain fed, and running without a display.
#include <gtest/gtest.h>

#include <jack/metadata.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "FormatScene.hpp"
#include "JackSession.hpp"

namespace hollowtap::formats {
namespace {

// One JACK period; the VST3 reference runs in blocks of the same length.
constexpr uint32_t kPeriod = 1024;
constexpr const char* kClient = "Tavelin Hollowtap";

std::string portOf(const char* shortName)
{
    return std::string(kClient) + ":" + shortName;
}

class JackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        server = JackServer::start(kPeriod, error);
        ASSERT_TRUE(server) << error;
        watcher = server->openClient("watcher");
        ASSERT_NE(watcher, nullptr);
    }
    void TearDown() override
    {
        if (standalone)
            stopStandalone();
        if (watcher)
            jack_client_close(watcher);
    }

    // Starts the standalone against the test's server and waits for its ports.
    void startStandalone(bool withDisplay)
    {
        standalone =
            std::make_unique<ChildProcess>(std::vector<std::string>{standaloneProgram()},
                                           std::vector<std::string>{server->environment()}, !withDisplay);
        ASSERT_TRUE(standalone->started());
        // The MIDI port is registered after the audio ports.
        for (const char* port : {"audio_out_2", "events-in"})
            ASSERT_TRUE(server->waitForPort(watcher, portOf(port).c_str(), 20000))
                << "the standalone registered no port " << port;
    }

    void stopStandalone()
    {
        const int status = standalone->stop(SIGINT, 10000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        standalone.reset();
    }

    std::string prettyName(const std::string& port) const
    {
        jack_port_t* p = jack_port_by_name(watcher, port.c_str());
        if (!p)
            return "(no port)";
        char* value = nullptr;
        char* type = nullptr;
        std::string out = "(none)";
        if (jack_get_property(jack_port_uuid(p), JACK_METADATA_PRETTY_NAME, &value, &type) == 0 && value)
            out = value;
        jack_free(value);
        jack_free(type);
        return out;
    }

    // Plays the scene through a freshly started standalone. The dummy driver
    // runs without real-time priority, so a loaded machine can make it miss a
    // cycle: such a take is played again in a new process, a few times at most.
    // A take that was recorded whole is never retried, whatever it holds.
    void expectSoundOfProgram(uint8_t program, bool withDisplay)
    {
        const Scene scene = makeScene(1.5);
        constexpr int kTakes = 4;
        for (int take = 1;; ++take) {
            startStandalone(withDisplay);
            ScenePlayer player(*server, scene, program);
            ASSERT_TRUE(player.ready());
            ASSERT_TRUE(player.connect(
                {portOf("audio_in_1"), portOf("audio_in_2"), portOf("audio_in_3"), portOf("audio_in_4")},
                portOf("events-in"), {portOf("audio_out_1"), portOf("audio_out_2")}));
            ASSERT_TRUE(player.play(30000)) << "the scene was not recorded in time";
            if (!player.contiguous()) {
                ASSERT_LT(take, kTakes) << "a JACK cycle was missed in every take";
                std::printf("take %d missed a JACK cycle; playing it again\n", take);
                stopStandalone();
                continue;
            }

            // The standalone has run on silence with its first program since it
            // started; the reference does the same before the program changes.
            const Rendering vst3 = renderVst3({"program", program, {}}, scene, kPeriod, 8);
            expectSameBits(vst3, player.recording());
            return;
        }
    }

    std::unique_ptr<JackServer> server;
    jack_client_t* watcher = nullptr;
    std::unique_ptr<ChildProcess> standalone;
};

TEST_F(JackTest, ClientAndPortsAreNamedPlainly)
{
    startStandalone(false);
    struct PortRow {
        const char* name;
        const char* pretty;
        unsigned long direction;
    };
    const PortRow rows[] = {
        {"audio_in_1", "Audio Input 1", JackPortIsInput},
        {"audio_in_2", "Audio Input 2", JackPortIsInput},
        {"audio_in_3", "Sidechain L", JackPortIsInput},
        {"audio_in_4", "Sidechain R", JackPortIsInput},
        {"audio_out_1", "Audio Output 1", JackPortIsOutput},
        {"audio_out_2", "Audio Output 2", JackPortIsOutput},
    };
    for (const PortRow& row : rows) {
        SCOPED_TRACE(row.name);
        jack_port_t* port = jack_port_by_name(watcher, portOf(row.name).c_str());
        ASSERT_NE(port, nullptr);
        EXPECT_STREQ(jack_port_type(port), JACK_DEFAULT_AUDIO_TYPE);
        EXPECT_NE(jack_port_flags(port) & row.direction, 0);
        EXPECT_EQ(prettyName(portOf(row.name)), row.pretty);
    }
    // Programs are chosen by MIDI program change on this port.
    jack_port_t* events = jack_port_by_name(watcher, portOf("events-in").c_str());
    ASSERT_NE(events, nullptr);
    EXPECT_STREQ(jack_port_type(events), JACK_DEFAULT_MIDI_TYPE);
}

TEST_F(JackTest, SoundsAsTheVst3BitForBitWithItsEditorOpen)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no X display for the editor (the suite runs under xvfb-run)";
    expectSoundOfProgram(0, true);
}

TEST_F(JackTest, SoundsAsTheVst3BitForBitWithoutDisplay)
{
    expectSoundOfProgram(3, false);
}

TEST_F(JackTest, RunsWithoutDisplayAtRest)
{
    startStandalone(false);
    // Without a display there is nothing for the main thread to do but wait
    // for Ctrl-C; it must not spin.
    const double before = standalone->mainThreadCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double used = standalone->mainThreadCpuSeconds() - before;
    EXPECT_LT(used, 0.5) << "the main thread used " << used << " s of CPU in 2 s";
}

} // namespace
} // namespace hollowtap::formats

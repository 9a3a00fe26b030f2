// A JACK server of the test's own on the dummy driver, programs started
// against it, and a player and a recorder that feed the standalone a scene
// and keep what it returns, aligned by JACK's frame clock.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "FormatScene.hpp"

namespace hollowtap::formats {

// A child process; ended with SIGKILL if still running when destroyed.
class ChildProcess {
public:
    // env: extra "NAME=value" entries (they replace inherited ones of the same
    // name); unsetDisplay removes DISPLAY; outputFile, if given, receives what
    // the process writes to stdout and stderr.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool unsetDisplay,
                 const std::string& outputFile = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const noexcept { return fPid > 0; }
    bool running();
    // Sends the signal and waits up to timeoutMs; the exit status as waitpid
    // gives it, or -1 if the process did not end in time.
    int stop(int signal, int timeoutMs);
    // Waits up to timeoutMs for the process to end on its own; its exit status
    // as waitpid gives it, or -1 if it is still running.
    int waitForExit(int timeoutMs);
    // CPU seconds the process's main thread has used so far.
    double mainThreadCpuSeconds() const;
    int pid() const noexcept { return fPid; }

private:
    int fPid = -1;
    int fStatus = -1;
};

// The standalone under test: this build's, or another build's that the
// environment names (HOLLOWTAP_JACK_PROGRAM, with HOLLOWTAP_JACK_NATIVE_AUDIO
// listing the audio systems it has besides JACK, separated by commas).
std::string standaloneProgram();
std::vector<std::string> standaloneAudioSystems();

class JackServer {
public:
    // A `jackd` of this test alone on the dummy driver at the scene's rate, in
    // synchronous mode, so every client runs in every cycle. Null and error
    // filled if it does not come up within a few seconds.
    //
    // JACK keeps a server's slot in its shared registry until a server of the
    // same name starts again, and has few slots: a server killed without
    // unregistering (a test that timed out) would hold one for good if every
    // test took a new name. So names come from a small fixed set, each held
    // with a lock file while its server runs; a name whose server outlived
    // its test (and its lock) is passed over while that server runs.
    static std::unique_ptr<JackServer> start(uint32_t period, std::string& error);
    ~JackServer();

    const std::string& name() const noexcept { return fName; }
    // JACK_DEFAULT_SERVER for programs that should join this server.
    std::string environment() const { return "JACK_DEFAULT_SERVER=" + fName; }
    // A client of this server; null if it cannot be opened.
    jack_client_t* openClient(const char* clientName) const;
    // Waits until a port of that full name exists.
    bool waitForPort(jack_client_t* client, const char* portName, int timeoutMs) const;

private:
    JackServer() = default;
    std::string fName;
    int fNameLock = -1;
    std::unique_ptr<ChildProcess> fProcess;
};

// Feeds a scene into four ports of a JACK client, with a MIDI program change
// on its first frame, and records two ports from the same cycle on.
class ScenePlayer {
public:
    ScenePlayer(const JackServer& server, const Scene& scene, uint8_t program);
    ~ScenePlayer();
    ScenePlayer(const ScenePlayer&) = delete;
    ScenePlayer& operator=(const ScenePlayer&) = delete;

    bool ready() const noexcept { return fPlayer && fRecorder; }
    // Connects to the standalone's ports (full names: four inputs, the events
    // input, two outputs).
    bool connect(const std::vector<std::string>& inputs, const std::string& events,
                 const std::vector<std::string>& outputs);
    // Plays the scene from the next cycle and waits until it is recorded.
    bool play(int timeoutMs);
    const Rendering& recording() const noexcept { return fRecording; }
    // False if a cycle was missed while recording.
    bool contiguous() const noexcept { return !fGap.load(); }
    jack_client_t* client() const noexcept { return fPlayer; }

private:
    static int playCycle(jack_nframes_t frames, void* self);
    static int recordCycle(jack_nframes_t frames, void* self);

    const Scene& fScene;
    uint8_t fProgram;
    jack_client_t* fPlayer = nullptr;
    jack_client_t* fRecorder = nullptr;
    jack_port_t* fSceneOut[4] = {};
    jack_port_t* fMidiOut = nullptr;
    jack_port_t* fRecordIn[2] = {};
    Rendering fRecording;
    std::atomic<bool> fArmed{false};
    std::atomic<bool> fStarted{false};
    std::atomic<jack_nframes_t> fStartFrame{0};
    size_t fPlayed = 0; // player thread only
    std::atomic<size_t> fRecorded{0};
    std::atomic<bool> fGap{false};
};

} // namespace hollowtap::formats

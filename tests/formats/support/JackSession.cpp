/*
 * Runs test programs as child processes, starts a private jackd on the dummy driver under a name
 * that a lock file reserves, and plays the scene through that server. ScenePlayer opens two
 * clients: the player feeds the four scene channels and a program change into the plug-in's ports,
 * and the recorder captures its stereo output. The two process callbacks share the flags and
 * counters fArmed, fStarted, fStartFrame, fPlayed, fRecorded and fGap. The required order is
 * construct, connect, then play; until play arms the player, both callbacks only emit silence or
 * do nothing.
 */
#include "JackSession.hpp"

#include <fcntl.h>
#include <jack/midiport.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// The parent's environment is read through environ so the child inherits it, minus the entries
// that are replaced or removed.
extern char** environ;

namespace hollowtap::formats {

namespace {

using Clock = std::chrono::steady_clock;

// Polls every 20 ms. The condition is checked before the deadline, so a condition already true
// returns true even with a zero timeout, and the wait can run up to one sleep past the deadline.
template <typename Condition> bool waitUntil(Condition done, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           bool unsetDisplay, const std::string& outputFile)
{
    // The name kept includes its '=', so an override of "PATH=" replaces PATH but not a variable
    // such as PATHX.
    const auto replaced = [&env](const std::string& entry) {
        const std::string name = entry.substr(0, entry.find('=') + 1);
        return std::any_of(env.begin(), env.end(),
                           [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    };
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if ((unsetDisplay && entry.rfind("DISPLAY=", 0) == 0) || replaced(entry))
            continue;
        environment.push_back(entry);
    }
    // Overrides come after the inherited entries, which have already been stripped of every name
    // the overrides set.
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output is opened on the file, truncating it, and standard error is duplicated onto
    // it, so both streams end up in one file.
    if (!outputFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0]. fPid is set only when the spawn succeeds, which is
    // what lets the other members treat a failed start as not running.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0)
        fPid = pid;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess()
{
    if (running())
        stop(SIGKILL, 5000);
}

// fStatus stays -1 until waitpid reaps the child. After that the pid can no longer be waited on,
// so the stored status answers every later call.
bool ChildProcess::running()
{
    if (fPid <= 0 || fStatus != -1)
        return false;
    int status = 0;
    if (waitpid(fPid, &status, WNOHANG) == fPid) {
        fStatus = status;
        return false;
    }
    return true;
}

// The return value is the raw wait status, or -1 when the child is still running after the
// timeout.
int ChildProcess::stop(int signal, int timeoutMs)
{
    if (!running())
        return fStatus;
    kill(fPid, signal);
    waitUntil([this] { return !running(); }, timeoutMs);
    return fStatus;
}

// The return value is -1 if the child has not exited within the timeout.
int ChildProcess::waitForExit(int timeoutMs)
{
    waitUntil([this] { return !running(); }, timeoutMs);
    return running() ? -1 : fStatus;
}

// The main thread's task directory has the process's own pid. Because the command name may contain
// spaces, parsing starts after its closing parenthesis and the following space, so the first field
// read is field 3. Fields 14 and 15 are user and system time in clock ticks: for example, utime
// 150 and stime 50 at 100 ticks per second give 2.0 seconds.
double ChildProcess::mainThreadCpuSeconds() const
{
    std::ifstream stat("/proc/" + std::to_string(fPid) + "/task/" + std::to_string(fPid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string standaloneProgram()
{
    // The environment variable, when set, takes precedence over the built-in program path.
    const char* program = std::getenv("HOLLOWTAP_JACK_PROGRAM");
    return program != nullptr ? program : HOLLOWTAP_JACK_PROGRAM;
}

std::vector<std::string> standaloneAudioSystems()
{
    // When the program is overridden, the list comes only from the environment (empty if that is
    // unset), so the built-in list is never applied to another program. Entries are separated by
    // commas and empty ones are skipped: "a,,b" gives two systems.
    const char* listed = std::getenv("HOLLOWTAP_JACK_PROGRAM") != nullptr
                             ? std::getenv("HOLLOWTAP_JACK_NATIVE_AUDIO")
                             : HOLLOWTAP_JACK_NATIVE_AUDIO;
    std::vector<std::string> systems;
    std::istringstream list(listed != nullptr ? listed : "");
    for (std::string system; std::getline(list, system, ',');)
        if (!system.empty())
            systems.push_back(system);
    return systems;
}

std::unique_ptr<JackServer> JackServer::start(uint32_t period, std::string& error)
{
    // Probing a server that is still starting is expected to fail: keep it quiet.
    jack_set_error_function([](const char*) {});
    std::unique_ptr<JackServer> server(new JackServer);
    constexpr int kNames = 8;
    // Names 0 to 7 are tried in turn. A name is taken only when its /tmp lock file can be locked
    // without blocking and no server already answers to it; the lock file stays open, and so held,
    // for the server's lifetime.
    for (int n = 0; n < kNames && server->fNameLock < 0; ++n) {
        const std::string name = "hollowtap-test-" + std::to_string(n);
        const int lock = open(("/tmp/" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0) {
            server->fName = name;
            // A server that a killed test left running still answers to its
            // name without holding the lock: leave the name to it.
            if (jack_client_t* stray = server->openClient("probe")) {
                jack_client_close(stray);
                close(lock);
                continue;
            }
            server->fNameLock = lock;
        } else if (lock >= 0) {
            close(lock);
        }
    }
    if (server->fNameLock < 0) {
        error = "every JACK server name of the tests is in use";
        return nullptr;
    }
    const std::string rate = std::to_string(static_cast<int>(kSampleRate));
    // The server runs with the dummy driver, no realtime scheduling, synchronous mode, a 10-second
    // client timeout, the scene's rate and the requested period, so it runs without any sound
    // card.
    server->fProcess = std::make_unique<ChildProcess>(
        std::vector<std::string>{"jackd", "--name", server->fName, "--no-realtime", "--sync", "--timeout",
                                 "10000", "-d", "dummy", "--rate", rate, "--period", std::to_string(period)},
        std::vector<std::string>{"JACK_NO_AUDIO_RESERVATION=1"}, false);
    if (!server->fProcess->started()) {
        error = "jackd could not be started (is jackd2 installed?)";
        return nullptr;
    }
    // The server counts as up once a probe client can connect; the wait ends early if jackd exits,
    // and the check below reports that as a failure.
    const bool up = waitUntil(
        [&] {
            if (jack_client_t* probe = server->openClient("probe")) {
                jack_client_close(probe);
                return true;
            }
            return !server->fProcess->running();
        },
        10000);
    if (!up || !server->fProcess->running()) {
        error = "jackd did not come up";
        return nullptr;
    }
    return server;
}

// jackd is asked to stop before the lock is closed, so the name is released only once that server
// has been given time to exit.
JackServer::~JackServer()
{
    if (fProcess)
        fProcess->stop(SIGTERM, 5000);
    if (fNameLock >= 0)
        close(fNameLock);
}

jack_client_t* JackServer::openClient(const char* clientName) const
{
    jack_status_t status;
    // JackNoStartServer keeps JACK from starting a server of its own when none answers, and
    // JackServerName directs the client to fName. The return value is null when no client could be
    // opened.
    return jack_client_open(clientName, static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                            &status, fName.c_str());
}

bool JackServer::waitForPort(jack_client_t* client, const char* portName, int timeoutMs) const
{
    return waitUntil([&] { return jack_port_by_name(client, portName) != nullptr; }, timeoutMs);
}

ScenePlayer::ScenePlayer(const JackServer& server, const Scene& scene, uint8_t program)
    : fScene(scene), fProgram(program)
{
    // The recording is zero-filled to the scene's length, so any frames never recorded read as
    // silence.
    fRecording.left.assign(scene.frames(), 0.0f);
    fRecording.right.assign(scene.frames(), 0.0f);
    fPlayer = server.openClient("scene-player");
    fRecorder = server.openClient("scene-recorder");
    // If either client fails to open, no ports are registered or activated, and connect and play
    // will then fail.
    if (!fPlayer || !fRecorder)
        return;
    const char* outNames[4] = {"main_l", "main_r", "sidechain_l", "sidechain_r"};
    for (int c = 0; c < 4; ++c)
        fSceneOut[c] = jack_port_register(fPlayer, outNames[c], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    fMidiOut = jack_port_register(fPlayer, "program", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    fRecordIn[0] = jack_port_register(fRecorder, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    fRecordIn[1] = jack_port_register(fRecorder, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    // The callbacks are set before activation, as JACK requires.
    jack_set_process_callback(fPlayer, playCycle, this);
    jack_set_process_callback(fRecorder, recordCycle, this);
    jack_activate(fPlayer);
    jack_activate(fRecorder);
}

ScenePlayer::~ScenePlayer()
{
    for (jack_client_t* client : {fRecorder, fPlayer}) {
        if (client) {
            jack_deactivate(client);
            jack_client_close(client);
        }
    }
}

bool ScenePlayer::connect(const std::vector<std::string>& inputs, const std::string& events,
                          const std::vector<std::string>& outputs)
{
    // Exactly four inputs and two outputs are required. The connections stop at the first failure,
    // so a false return can leave some of them made.
    bool ok = inputs.size() == 4 && outputs.size() == 2;
    for (size_t c = 0; ok && c < 4; ++c)
        ok = jack_connect(fPlayer, jack_port_name(fSceneOut[c]), inputs[c].c_str()) == 0;
    ok = ok && jack_connect(fPlayer, jack_port_name(fMidiOut), events.c_str()) == 0;
    for (size_t c = 0; ok && c < 2; ++c)
        ok = jack_connect(fRecorder, outputs[c].c_str(), jack_port_name(fRecordIn[c])) == 0;
    return ok;
}

bool ScenePlayer::play(int timeoutMs)
{
    fArmed = true;
    // play returns true only once the recorder has filled the whole scene; on a timeout it returns
    // false.
    return waitUntil([this] { return fRecorded.load() >= fScene.frames(); }, timeoutMs);
}

int ScenePlayer::playCycle(jack_nframes_t frames, void* self)
{
    auto* player = static_cast<ScenePlayer*>(self);
    // The MIDI buffer is cleared and the audio outputs zeroed on every cycle, so a cycle that is
    // not armed, or one past the scene's end, sends silence and no events.
    void* midi = jack_port_get_buffer(player->fMidiOut, frames);
    jack_midi_clear_buffer(midi);
    float* out[4];
    for (int c = 0; c < 4; ++c) {
        out[c] = static_cast<float*>(jack_port_get_buffer(player->fSceneOut[c], frames));
        std::memset(out[c], 0, frames * sizeof(float));
    }
    if (!player->fArmed.load())
        return 0;
    if (!player->fStarted.load()) {
        // This is a MIDI program change on channel 1 (status 0xC0) at frame 0 of the first armed
        // cycle. It reaches the plug-in in the same cycle as the first scene frames.
        const jack_midi_data_t programChange[2] = {0xC0, player->fProgram};
        jack_midi_event_write(midi, 0, programChange, 2);
        // The start frame is stored before fStarted is set, so the recorder never reads a start
        // frame that has not been stored yet.
        player->fStartFrame = jack_last_frame_time(player->fPlayer);
        player->fStarted = true;
    }
    const size_t total = player->fScene.frames();
    // The inner min keeps the subtraction from wrapping once everything has been played; n is then
    // 0 and only zeros are sent.
    const size_t n = std::min<size_t>(frames, total - std::min(total, player->fPlayed));
    for (int c = 0; c < 4; ++c)
        std::memcpy(out[c], player->fScene.channels[c].data() + player->fPlayed, n * sizeof(float));
    player->fPlayed += n;
    return 0;
}

int ScenePlayer::recordCycle(jack_nframes_t frames, void* self)
{
    auto* player = static_cast<ScenePlayer*>(self);
    if (!player->fStarted.load())
        return 0;
    const size_t total = player->fScene.frames();
    const size_t recorded = player->fRecorded.load();
    if (recorded >= total)
        return 0;
    const jack_nframes_t now = jack_last_frame_time(player->fRecorder);
    // The frames elapsed since the start must equal the frames recorded. For example, with a
    // period of 256 and a start frame of 1000, the third cycle at 1512 expects 512 recorded; a
    // skipped cycle makes them differ and sets fGap.
    if (static_cast<size_t>(now - player->fStartFrame.load()) != recorded)
        player->fGap = true;
    // The last cycle copies only what the scene still lacks, so the recording never grows past the
    // scene's length.
    const size_t n = std::min<size_t>(frames, total - recorded);
    const auto* left = static_cast<const float*>(jack_port_get_buffer(player->fRecordIn[0], frames));
    const auto* right = static_cast<const float*>(jack_port_get_buffer(player->fRecordIn[1], frames));
    std::memcpy(player->fRecording.left.data() + recorded, left, n * sizeof(float));
    std::memcpy(player->fRecording.right.data() + recorded, right, n * sizeof(float));
    player->fRecorded = recorded + n;
    return 0;
}

} // namespace hollowtap::formats

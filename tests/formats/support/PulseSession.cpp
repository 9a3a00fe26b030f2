/*
 * Runs a private PulseAudio daemon in a fresh folder under /tmp and talks to it through client
 * tools. start() writes a start-up script, launches the daemon and polls with "pactl info" until
 * it answers. run() and spawn() start clients whose environment points only at this server and
 * folder. The destructor stops the daemon and deletes the folder.
 */
#include "PulseSession.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace hollowtap::formats {

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

std::unique_ptr<PulseServer> PulseServer::start(const std::vector<std::string>& commands, std::string& error)
{
    std::unique_ptr<PulseServer> server(new PulseServer);
    // mkdtemp replaces the XXXXXX in place, so folder then holds the created path.
    char folder[] = "/tmp/hollowtap-pulse-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        error = "no private folder for PulseAudio";
        return nullptr;
    }
    server->fFolder = folder;

    std::ofstream script(server->fFolder + "/start.pa");
    // The socket created here is the one address() names; the caller's commands follow after it.
    script << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << server->fFolder
           << "/native\n";
    for (const std::string& line : commands)
        script << line << '\n';
    script.close();

    // No start-up script but ours (-n), so no hardware, D-Bus or session
    // modules; no real-time scheduling to ask anyone for. A test has a client
    // connected within seconds, so the idle time only ends a server that a
    // killed test left behind.
    server->fDaemon = std::make_unique<ChildProcess>(
        std::vector<std::string>{"pulseaudio", "-n", "--file=" + server->fFolder + "/start.pa",
                                 "--daemonize=no", "--exit-idle-time=30", "--use-pid-file=no",
                                 "--realtime=no", "--high-priority=no", "--log-target=stderr"},
        server->environment(), true, ChildStreams{false, server->fFolder + "/pulseaudio.log", true});
    // Every early return destroys server, which stops any started daemon and removes the folder.
    if (!server->fDaemon->started()) {
        error = "pulseaudio could not be started (is it installed?)";
        return nullptr;
    }
    // The loop makes up to 100 polls with 50 ms sleeps, so at least 5 s in total. Checking
    // running() first turns a crash into an error that carries the daemon's log.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!server->fDaemon->running()) {
            error = "pulseaudio stopped: " + readFile(server->fFolder + "/pulseaudio.log");
            return nullptr;
        }
        if (server->run({"pactl", "info"}))
            return server;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error = "pulseaudio did not answer: " + readFile(server->fFolder + "/pulseaudio.log");
    return nullptr;
}

PulseServer::~PulseServer()
{
    if (fDaemon)
        fDaemon->stop(SIGTERM, 5000);
    std::error_code ignored;
    std::filesystem::remove_all(fFolder, ignored);
}

std::vector<std::string> PulseServer::environment() const
{
    // Home and every runtime or state path point at the private folder, so clients never touch the
    // user's own PulseAudio. LC_ALL=C keeps pactl's output untranslated for parsing.
    return {"PULSE_SERVER=" + address(),   "HOME=" + fFolder,
            "XDG_RUNTIME_DIR=" + fFolder,  "PULSE_RUNTIME_PATH=" + fFolder,
            "PULSE_STATE_PATH=" + fFolder, "LC_ALL=C"};
}

bool PulseServer::run(const std::vector<std::string>& argv, std::string* output) const
{
    // The shared counter gives each call its own output file, so runs, even from several threads,
    // never overwrite one another's output.
    static std::atomic<int> runs{0};
    const std::string file = fFolder + "/run-" + std::to_string(runs++) + ".txt";
    ChildProcess tool(argv, environment(), true, ChildStreams{false, file, true});
    const int status = tool.wait(10000);
    if (output)
        *output = readFile(file);
    std::filesystem::remove(file);
    // Anything but a normal exit with status 0 counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::unique_ptr<ChildProcess> PulseServer::spawn(const std::vector<std::string>& argv) const
{
    return std::make_unique<ChildProcess>(argv, environment(), true);
}

std::vector<std::string> PulseServer::streamsOf(const std::string& what, const std::string& program) const
{
    // The short listings are tab-separated: a client is "index, driver,
    // program file name"; a stream is "index, device, client index, driver,
    // sample format".
    std::string clients, streams;
    // If either listing fails, the result is empty, the same as when no stream is found.
    if (!run({"pactl", "list", "short", "clients"}, &clients) || !run({"pactl", "list", "short", what}, &streams))
        return {};
    const auto fieldsOf = [](const std::string& line) {
        std::vector<std::string> fields;
        std::istringstream columns(line);
        for (std::string field; std::getline(columns, field, '\t');)
            fields.push_back(field);
        return fields;
    };
    std::vector<std::string> programClients;
    std::istringstream clientLines(clients);
    for (std::string line; std::getline(clientLines, line);)
        if (const auto fields = fieldsOf(line); fields.size() >= 3 && fields[2] == program)
            programClients.push_back(fields[0]);
    std::vector<std::string> found;
    std::istringstream streamLines(streams);
    for (std::string line; std::getline(streamLines, line);) {
        const auto fields = fieldsOf(line);
        // For example, the client line "5\t...\thollowtap" records client 5. A stream line
        // "12\t0\t5\t...\tfloat32le 2ch 48000Hz" then matches and adds its fifth field.
        if (fields.size() >= 5 && std::find(programClients.begin(), programClients.end(), fields[2]) != programClients.end())
            found.push_back(fields[4]);
    }
    return found;
}

} // namespace hollowtap::formats

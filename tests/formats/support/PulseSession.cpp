#include "PulseSession.hpp"

#include <signal.h>
#include <sys/wait.h>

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
    char folder[] = "/tmp/hollowtap-pulse-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        error = "no private folder for PulseAudio";
        return nullptr;
    }
    server->fFolder = folder;

    std::ofstream script(server->fFolder + "/start.pa");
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
        server->environment(), true, server->fFolder + "/pulseaudio.log");
    if (!server->fDaemon->started()) {
        error = "pulseaudio could not be started (is it installed?)";
        return nullptr;
    }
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
    return {"PULSE_SERVER=" + address(),   "HOME=" + fFolder,
            "XDG_RUNTIME_DIR=" + fFolder,  "PULSE_RUNTIME_PATH=" + fFolder,
            "PULSE_STATE_PATH=" + fFolder, "LC_ALL=C"};
}

bool PulseServer::run(const std::vector<std::string>& argv, std::string* output) const
{
    static std::atomic<int> runs{0};
    const std::string file = fFolder + "/run-" + std::to_string(runs++) + ".txt";
    ChildProcess tool(argv, environment(), true, file);
    const int status = tool.waitForExit(10000);
    if (output)
        *output = readFile(file);
    std::filesystem::remove(file);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::unique_ptr<ChildProcess> PulseServer::spawn(const std::vector<std::string>& argv) const
{
    return std::make_unique<ChildProcess>(argv, environment(), true);
}

std::vector<std::string> PulseServer::streamsOf(const std::string& what, const std::string& program) const
{
    std::string listing;
    if (!run({"pactl", "list", what}, &listing))
        return {};
    // Blocks of "Source Output #n" (or "Sink Input #n"), each with its sample
    // specification and, further down, the program's file name.
    std::vector<std::string> found;
    std::istringstream lines(listing);
    std::string line, spec;
    while (std::getline(lines, line)) {
        const size_t label = line.find("Sample Specification: ");
        if (label != std::string::npos)
            spec = line.substr(label + 22);
        if (line.find("application.process.binary = \"" + program + "\"") != std::string::npos)
            found.push_back(spec);
    }
    return found;
}

} // namespace hollowtap::formats

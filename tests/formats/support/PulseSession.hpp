// A PulseAudio server of the test's own, for the standalone without JACK: a
// user-less daemon with no sound card, only the null sinks and test sources a
// test loads, in a private folder that is its home and runtime directory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "JackSession.hpp"

namespace hollowtap::formats {

class PulseServer {
public:
    // commands: lines of PulseAudio's start-up script (load-module ...,
    // set-default-sink ...), run after the server's socket is up. Null and
    // error filled if the server does not answer within a few seconds.
    static std::unique_ptr<PulseServer> start(const std::vector<std::string>& commands, std::string& error);
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // The private folder; tests may keep their files in it.
    const std::string& folder() const noexcept { return fFolder; }
    // Where clients reach the server, as PULSE_SERVER and ALSA's pulse plug-in take it.
    std::string address() const { return "unix:" + fFolder + "/native"; }
    // A client's environment: this server, and the private folder as home.
    std::vector<std::string> environment() const;

    // Runs a client tool (pactl, pacat) to its end; true if it exited with 0.
    // output, if given, receives what it printed.
    bool run(const std::vector<std::string>& argv, std::string* output = nullptr) const;
    // Starts a client tool that runs until it is stopped (pacat, parec).
    std::unique_ptr<ChildProcess> spawn(const std::vector<std::string>& argv) const;

    // The sample format ("float32le 2ch 48000Hz") of each recording
    // (what == "source-outputs") or playback (what == "sink-inputs") stream
    // that a program of that file name has open.
    std::vector<std::string> streamsOf(const std::string& what, const std::string& program) const;

private:
    PulseServer() = default;
    std::string fFolder;
    std::unique_ptr<ChildProcess> fDaemon;
};

} // namespace hollowtap::formats

#pragma once
// A PulseAudio server of a test's own, for the tests that run the sound, or a whole program, against a real
// sound server: its own runtime folder and socket, one null sink, no other client, no autospawn.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ovalis::testing {

// The null sink every private server has, unless it is given outputs of its own.
inline constexpr const char* kSink = "ovalis_test";

// The program of that name on PATH, or "" when there is none.
std::string findProgram(const char* name);

// The server runs as long as the test lets it, and ends with it (or with the test's process, should that die
// first).
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const std::filesystem::path& dir);
    ~PrivateSoundServer() { kill(); }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    std::string address() const { return "unix:" + m_socket.string(); }
    const std::filesystem::path& socket() const { return m_socket; }
    std::filesystem::path clientConfig() const { return m_dir / "client.conf"; }
    std::filesystem::path runtime() const { return m_dir / "run"; }
    // The server's process while it runs, else -1.
    pid_t pid() const { return m_pid; }

    // Starts the server and waits (up to 10 s) until it takes connections. With `outputs`, the server has
    // one null sink for each instead of kSink, in that order, each described (as a sound card's output is
    // named to its users) by its entry: sinkName gives its sink's name.
    bool start(const std::string& program, const std::vector<std::string>& outputs = {});
    static std::string sinkName(const std::string& output);
    // The server stops answering, and goes on later where it was.
    void pause();
    void resume();
    // Ends the server at once, as a crash does: no goodbye to its clients.
    void kill();
    // Ends it as a desktop's restart does (TERM): it says goodbye to its
    // clients and goes; killed after 5 s should it not.
    void stop();
    std::string log() const;

private:
    bool takesConnections() const;

    std::filesystem::path m_dir, m_socket;
    pid_t m_pid = -1;
};

} // namespace ovalis::testing

/*
 * Runs a sound server as a child process and steers it by signals. The constructor lays out the
 * folder that start points the server to; start forks, executes the program and polls the socket
 * until a connection succeeds. The methods share m_pid, which is above 0 only while there is a
 * child not yet reaped: pause, resume, stop and kill do nothing otherwise, and whichever call
 * reaps the child sets it back to -1.
 */
#include "privatesoundserver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace ovalis::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string findProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // With "/a:/b" start is 0, then 3, then 6, which is past the length 5 and ends the loop. An
    // empty entry leaves the bare name, looked up in the current folder.
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

PrivateSoundServer::PrivateSoundServer(const fs::path& dir) : m_dir(dir), m_socket(dir / "native") {
    fs::create_directories(dir / "run");
    fs::create_directories(dir / "home");
    std::ofstream(dir / "client.conf") << "autospawn = no\n";
}

// "HDMI 1" gives "ovalis_hdmi_1". Outputs that differ only in case or punctuation share a name.
// The casts matter because std::isalnum is undefined for a negative char.
std::string PrivateSoundServer::sinkName(const std::string& output) {
    std::string name = "ovalis_";
    for (const char c : output)
        name += std::isalnum(static_cast<unsigned char>(c))
                    ? char(std::tolower(static_cast<unsigned char>(c)))
                    : '_';
    return name;
}

bool PrivateSoundServer::start(const std::string& program, const std::vector<std::string>& outputs) {
    std::vector<std::string> args{program,
                                  "--daemonize=no",
                                  "-n",
                                  "--exit-idle-time=-1",
                                  "--use-pid-file=no",
                                  "--realtime=no",
                                  "--high-priority=no",
                                  "--disable-shm=yes"};
    if (outputs.empty()) args.push_back("--load=module-null-sink sink_name=" + std::string(kSink));
    for (const std::string& output : outputs)
        args.push_back("--load=module-null-sink sink_name=" + sinkName(output) +
                       " sink_properties=device.description=" + output);
    args.push_back("--load=module-native-protocol-unix auth-anonymous=1 socket=" + m_socket.string());
    // This is the server's whole environment: execve passes on nothing of the test's own, so its
    // user's sound settings stay out.
    const std::vector<std::string> env{"HOME=" + (m_dir / "home").string(),
                                       "XDG_RUNTIME_DIR=" + runtime().string(),
                                       "PULSE_RUNTIME_PATH=" + runtime().string(),
                                       "PULSE_STATE_PATH=" + (m_dir / "state").string(),
                                       "PULSE_CLIENTCONFIG=" + clientConfig().string(),
                                       "PATH=/usr/bin:/bin"};
    // These point into args and env, which must stay unchanged until execve. All that allocates is
    // built before the fork, since in a child of a threaded process another thread's heap lock may
    // stay held forever.
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string log = (m_dir / "server.log").string();
    m_pid = fork();
    if (m_pid == 0) {
        // Linux sends this when the thread that called start ends, not just the whole process.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        // No PATH search happens here, so program must be a path, as findProgram returns. If it
        // fails, the child exits with 127 and the loop below reaps it and returns false at once.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (m_pid < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (takesConnections()) return true;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    // Out of time, the child still runs and m_pid keeps it, so kill or the destructor can end it.
    return false;
}

void PrivateSoundServer::pause() {
    // Never to -1, a server already gone: that would stop every process of ours.
    if (m_pid > 0) ::kill(m_pid, SIGSTOP);
}

void PrivateSoundServer::resume() {
    if (m_pid > 0) ::kill(m_pid, SIGCONT);
}

void PrivateSoundServer::kill() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    // KILL ends even a server that pause has stopped, so this wait is short. Without it the child
    // would stay a zombie.
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

void PrivateSoundServer::stop() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
    kill();
}

std::string PrivateSoundServer::log() const {
    // The child opens the log for appending, so it holds the output of every start in this folder;
    // it reads as empty when there is no file.
    std::ifstream in(m_dir / "server.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool PrivateSoundServer::takesConnections() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // addr is zeroed, so leaving out the last byte keeps the path terminated.
    std::strncpy(addr.sun_path, m_socket.c_str(), sizeof addr.sun_path - 1);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

} // namespace ovalis::testing

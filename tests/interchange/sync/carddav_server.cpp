/*
 * Runs Radicale as a child process and drives vdirsyncer against it. The constructor lays out the
 * storage folder, then start() picks a port, writes the configuration, forks and waits until the
 * port accepts a connection; stop() ends the child and reaps it. pid_ is the state that ties these
 * together: it is positive while there is a child to end and -1 otherwise. A VdirSyncer needs the
 * URL of a server that is already running, because its constructor contacts it.
 */
#include "tests/interchange/sync/carddav_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>

#include "tests/support/temp_dir.h"

namespace quendle::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The same name forms part of the URL, the storage path and the vdirsyncer login, and the three
// must agree.
constexpr const char* kUser = "quendle";

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Binding to port 0 lets the kernel choose a free port, which getsockname then reads back. The
    // socket is closed before returning, so the port is not reserved.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

bool answers(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

bool haveRadicaleAndVdirsyncer() {
    return runCommand({"radicale", "--version"}).status == 0 &&
           runCommand({"vdirsyncer", "--version"}).status == 0;
}

CardDavServer::CardDavServer(const fs::path& dir) : dir_(dir) {
    fs::path book = addressBook();
    fs::create_directories(book);
    // The tag makes Radicale treat the folder as an address book, so it is written before the
    // server starts.
    writeFile(book / ".Radicale.props", R"({"tag": "VADDRESSBOOK"})");
    // Another program may take the free port before the server does.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each attempt picks a new port and rewrites the configuration.
        if (start()) return;
    }
    throw std::runtime_error("the CardDAV server did not start:\n" + log());
}

CardDavServer::~CardDavServer() {
    stop();
}

bool CardDavServer::start() {
    port_ = freePort();
    fs::path config = dir_ / "radicale.conf";
    writeFile(config, "[server]\nhosts = 127.0.0.1:" + std::to_string(port_) +
                          "\n[auth]\ntype = none\n[rights]\ntype = authenticated\n"
                          "[storage]\nfilesystem_folder = " +
                          (dir_ / "storage").string() + "\n[logging]\nlevel = warning\n");
    std::string logPath = (dir_ / "radicale.log").string();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // The child leaves through _exit when radicale cannot be run, so it does not run the test
    // program's exit handlers or flush its buffers a second time.
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // no server outlives a killed test
        // Appending keeps the messages of earlier attempts for log().
        int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(log, 1);
        ::dup2(log, 2);
        ::execlp("radicale", "radicale", "--config", config.c_str(), nullptr);
        ::_exit(127);
    }
    bool exited = false;
    // The wait ends on a connection or on the child's exit, and up is true for both, so exited has
    // to be examined first.
    bool up = waitUntil([&] {
        if (answers(port_)) return true;
        exited = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
        return exited;
    });
    if (exited) {
        pid_ = -1;  // reaped already
        return false;
    }
    if (up) return true;
    stop();
    return false;
}

void CardDavServer::stop() {
    // kill() with 0 or -1 would signal a whole group of processes instead of one child.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Polls every 20 ms for up to 5 seconds, then falls back to SIGKILL and a blocking wait, so no
    // zombie is left.
    for (auto until = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms)) {
        pid_t done = ::waitpid(pid_, nullptr, WNOHANG);
        if (done == pid_ || done < 0) {
            pid_ = -1;
            return;
        }
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string CardDavServer::addressBookUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + kUser + "/contacts/";
}

fs::path CardDavServer::addressBook() const {
    return dir_ / "storage" / "collection-root" / kUser / "contacts";
}

std::string CardDavServer::log() const {
    std::error_code ec;
    return fs::exists(dir_ / "radicale.log", ec) ? readFile(dir_ / "radicale.log") : "";
}

VdirSyncer::VdirSyncer(const fs::path& dir, const fs::path& vdir, const std::string& url)
    : config_(dir / "vdirsyncer.conf") {
    fs::create_directories(dir);
    fs::create_directories(vdir);
    writeFile(config_, "[general]\nstatus_path = \"" + (dir / "status").string() +
                           "/\"\n"
                           "[pair book]\na = \"local\"\nb = \"server\"\ncollections = null\n"
                           "conflict_resolution = \"a wins\"\n"
                           "[storage local]\ntype = \"filesystem\"\npath = \"" +
                           vdir.string() +
                           "/\"\nfileext = \".vcf\"\n"
                           "[storage server]\ntype = \"carddav\"\nurl = \"" +
                           url + "\"\nusername = \"" + kUser + "\"\npassword = \"none\"\n");
    // vdirsyncer requires discover before the first sync of a pair, so a failure is raised here,
    // with its output.
    CommandResult discovered = runCommand({"vdirsyncer", "-c", config_.string(), "discover"});
    if (discovered.status != 0) {
        throw std::runtime_error("vdirsyncer discover failed:\n" + discovered.out);
    }
}

CommandResult VdirSyncer::sync() const {
    return runCommand({"vdirsyncer", "-c", config_.string(), "sync"});
}

}  // namespace quendle::test

// A real CardDAV server for the sync tests: Radicale on a free port of
// 127.0.0.1, its storage in a folder of the test's, no authentication, one
// empty address book; and vdirsyncer keeping a vdir in step with it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tests/support/tmux_session.h"

namespace quendle::test {

bool haveRadicaleAndVdirsyncer();

class CardDavServer {
public:
    // Starts the server and waits until it answers; throws when it does not.
    explicit CardDavServer(const std::filesystem::path& dir);
    // Stops the server, also when the test failed.
    ~CardDavServer();
    CardDavServer(const CardDavServer&) = delete;
    CardDavServer& operator=(const CardDavServer&) = delete;

    std::string addressBookUrl() const;
    // Where the server keeps the address book's contacts, one file each.
    std::filesystem::path addressBook() const;
    // The server's messages, for a failing test to show.
    std::string log() const;

private:
    bool start();
    void stop();

    std::filesystem::path dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

class VdirSyncer {
public:
    // Writes the configuration and status under `dir` and discovers the
    // address book at `url`.
    VdirSyncer(const std::filesystem::path& dir, const std::filesystem::path& vdir,
               const std::string& url);
    // One vdirsyncer run: both ways, changes on the vdir winning a conflict.
    CommandResult sync() const;

private:
    std::filesystem::path config_;
};

}  // namespace quendle::test

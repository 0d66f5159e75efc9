#pragma once
// Simulated UID-list server: answers each request (0x30 0x00, big-endian
// length, text) with 0x30 0x01, the big-endian length and the list text.
#include "tools/camsim/LoopbackTcpServer.h"

#include <mutex>
#include <string>
#include <vector>

namespace camsim {

class DirectoryServer {
public:
    // The serving thread ends before the members it uses go.
    ~DirectoryServer() { stop(); }

    // Listens on 127.0.0.1:port (0: any free port). Returns the port or -1.
    int start(int port = 0) { return server_.start(port, [this](int fd) { serve(fd); }); }
    void stop() { server_.stop(); }
    int port() const { return server_.port(); }

    // The list text handed out.
    void setList(std::string list);
    // Bytes sent in place of the whole normal reply (wrong tags, short replies).
    void setRawReply(std::vector<uint8_t> raw);

    // The request texts received, in order.
    std::vector<std::string> requests() const;

private:
    void serve(int fd);
    LoopbackTcpServer server_;
    mutable std::mutex mutex_;
    std::string list_;
    std::vector<uint8_t> raw_;
    bool useRaw_ = false;
    std::vector<std::string> requests_;
};

}  // namespace camsim

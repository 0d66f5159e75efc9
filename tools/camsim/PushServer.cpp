/*
 * Serves one push-server connection per call. It reads each 16-byte head and its payload, appends
 * both to that connection's capture, and writes a reply shaped by the Behaviour that is current at
 * that moment. Behaviour is copied under the lock for every request, so setBehaviour() takes
 * effect from the next request, even in the middle of a connection.
 */
#include "tools/camsim/PushServer.h"

#include "base/ByteStream.h"

namespace camsim {

void PushServer::setBehaviour(const Behaviour &b)
{
    std::lock_guard<std::mutex> lock(mutex_);
    behaviour_ = b;
}

std::vector<std::vector<uint8_t>> PushServer::connections() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

void PushServer::serve(int fd)
{
    // connections_ only ever grows, so this index stays valid for the whole connection.
    size_t conn;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.emplace_back();
        conn = connections_.size() - 1;
    }
    for (;;) {
        uint8_t head[16];
        if (!LoopbackTcpServer::readExact(fd, head, sizeof head))
            return;
        const uint32_t command = wz::rl32(head);
        const uint32_t second = wz::rl32(head + 12);
        std::vector<uint8_t> payload(wz::rb16(head + 4));
        if (!LoopbackTcpServer::readExact(fd, payload.data(), payload.size()))
            return;

        Behaviour b;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            connections_[conn].insert(connections_[conn].end(), head, head + sizeof head);
            connections_[conn].insert(connections_[conn].end(), payload.begin(), payload.end());
            // A copy is taken so the reply can be built and sent without holding the lock.
            b = behaviour_;
        }
        // A login that carries a nonzero second command is answered as that command: login plus
        // register (0x10002) gets the subscription id as its body, while the reply head still
        // names the login.
        const uint32_t effective = (command == kLogin && second != 0) ? second : command;
        wz::ByteBuffer body;
        // A nonzero result sends the head alone, with an empty body.
        if (b.result == 0) {
            if (effective == kRegister)
                body.wl32(b.subscriptionId);
            else if (effective == kLogin)
                body.wl32(1);
        }
        wz::ByteBuffer reply;
        reply.wl32(command);
        // announcedLength only changes the length field; the real body is still written in full
        // after the head.
        reply.wb16(uint16_t(b.announcedLength >= 0 ? b.announcedLength : int(body.size())));
        reply.wl16(0);
        reply.wl32(b.magic);
        reply.wl32(0);
        reply.wl32(uint32_t(b.result));
        reply.write(body.bytes().data(), body.size());
        if (!LoopbackTcpServer::writeAll(fd, reply.bytes().data(), reply.size()))
            return;
    }
}

}  // namespace camsim

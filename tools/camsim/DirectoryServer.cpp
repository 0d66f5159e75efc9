/*
 * Serves each accepted connection of the UID-list server: it reads one request head and the text
 * that head announces, records the text, and writes back either the list reply or the raw bytes
 * set last. setList and setRawReply switch between the two forms, and the mutex keeps them
 * consistent with the serving thread.
 */
#include "tools/camsim/DirectoryServer.h"

#include "base/ByteStream.h"

namespace camsim {

void DirectoryServer::setList(std::string list)
{
    std::lock_guard<std::mutex> lock(mutex_);
    list_ = std::move(list);
    useRaw_ = false;
}

void DirectoryServer::setRawReply(std::vector<uint8_t> raw)
{
    std::lock_guard<std::mutex> lock(mutex_);
    raw_ = std::move(raw);
    useRaw_ = true;
}

std::vector<std::string> DirectoryServer::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void DirectoryServer::serve(int fd)
{
    uint8_t head[4];
    // A wrong tag or a short read closes the exchange without a reply or a record.
    if (!LoopbackTcpServer::readExact(fd, head, 4) || head[0] != 0x30 || head[1] != 0x00)
        return;
    // The text length is the big-endian word in head bytes 2 and 3; for example 00 05 reads 5
    // bytes.
    std::string text(wz::rb16(head + 2), '\0');
    if (!LoopbackTcpServer::readExact(fd, text.data(), text.size()))
        return;
    wz::ByteBuffer reply;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(text);
        if (useRaw_) {
            reply.write(raw_.data(), raw_.size());
        } else {
            reply.u8(0x30);
            reply.u8(0x01);
            reply.wb16(uint16_t(list_.size()));
            reply.write(list_.data(), list_.size());
        }
    }
    // The reply is built under the lock and then sent after the lock is released, so a slow client
    // does not block the setters.
    LoopbackTcpServer::writeAll(fd, reply.bytes().data(), reply.size());
}

}  // namespace camsim

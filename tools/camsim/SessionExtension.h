#pragma once
// The parts of a camera's protocol served beside its commands and live
// stream (talk, the SD card) live in extensions of the served session. Each
// session makes one of each; an extension may run threads of its own, which
// it stops in its destructor (the session destroys its extensions before it
// closes).
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "p2pstack/P2PApi.h"

namespace camsim {

class SimCamera;

// What a served session offers its extensions.
class SessionLink {
public:
    virtual ~SessionLink() = default;
    virtual SimCamera &camera() = 0;
    virtual Stack &stack() = 0;
    virtual int handle() const = 0;
    // False once the device is stopping or the session is ending.
    virtual bool running() const = 0;
    // Sends a command reply on channel 0 (enciphered under an encrypted login).
    virtual bool reply(uint32_t cmd, int32_t result, std::vector<uint8_t> payload) = 0;
    // Reads exactly n bytes from a channel, polling so that the session's
    // end or a set `cancel` ends the wait. False when it ended early or the
    // read failed.
    virtual bool readExact(int channel, uint8_t *buf, size_t n, const std::atomic<bool> *cancel) = 0;
    // Writes bytes on a channel; writes of one session never interleave.
    virtual bool write(int channel, const std::vector<uint8_t> &bytes) = 0;
    // Enciphers the first bytes of a key frame's payload the way the live
    // stream does under an encrypted login; nothing under the plain login.
    virtual void encipherKeyFrame(uint8_t *payload, int size) = 0;
};

class SessionExtension {
public:
    virtual ~SessionExtension() = default;
    // Takes a command after the login (payload already deciphered). False
    // when the command is not this extension's. *keep = false ends the
    // session (a write failed).
    virtual bool handle(uint32_t cmd, std::vector<uint8_t> &payload, bool *keep) = 0;
};

// Talk: receives the client's audio on channel 1.
std::unique_ptr<SessionExtension> MakeTalkExtension(SessionLink &link);
// The SD card: recording lists, playback on channel 3, download on channel 5.
std::unique_ptr<SessionExtension> MakeSdCardExtension(SessionLink &link);

}  // namespace camsim

#pragma once
// A back-end whose channels deliver scripted pieces: each read takes bytes
// from one piece only, so a header or payload arrives in exactly the pieces
// the script gives. Reads, writes and pauses are recorded for the checks.
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "WzP2PSDK/p2p/P2PBackend.h"

class ScriptedP2PBackend : public P2PBackend {
public:
    struct Piece {
        std::vector<uint8_t> bytes;
        int code = 0;  // non-zero: the read fails with this code, taking nothing
    };
    struct ReadCall {
        int handle, channel, asked, timeoutMs;
    };
    struct WriteCall {
        int handle, channel;
        std::vector<uint8_t> bytes;
    };

    // Script
    void deliver(int channel, std::vector<uint8_t> bytes) { channels[channel].push_back({std::move(bytes), 0}); }
    void fail(int channel, int code) { channels[channel].push_back({{}, code}); }
    // Whole stream split at the given lengths (the rest is one more piece).
    void deliverSplit(int channel, const std::vector<uint8_t> &bytes, std::vector<size_t> lengths)
    {
        size_t at = 0;
        for (size_t n : lengths) {
            deliver(channel, std::vector<uint8_t>(bytes.begin() + long(at), bytes.begin() + long(at + n)));
            at += n;
        }
        if (at < bytes.size())
            deliver(channel, std::vector<uint8_t>(bytes.begin() + long(at), bytes.end()));
    }
    size_t pending(int channel) const
    {
        auto it = channels.find(channel);
        size_t n = 0;
        if (it != channels.end())
            for (auto &p : it->second)
                n += p.bytes.size();
        return n;
    }

    std::map<int, std::deque<Piece>> channels;
    int idleResult = -3;        // a read of an empty script: time-out with nothing
    int checkResult = 0;        // buffer check result
    int readableOverride = -1;  // readable count the check reports; -1: the scripted bytes
    uint32_t waitingToSend = 0;
    int writeResult = 0;        // 0: the count written; else this code
    int writeFailAfter = -1;    // writes that succeed before writeResult applies
    bool extFields = true;
    P2PPayloadPieceRule pieceRule{};
    P2PDrainRule drain{};
    std::function<void(const ReadCall &)> onRead;

    // Record
    std::vector<ReadCall> reads;
    std::vector<WriteCall> writes;
    std::vector<int> pauses;
    std::vector<int> closed;
    std::vector<std::string> breaks;
    int checks = 0;
    int connectResult = 3;
    int modeResult = 0;
    int mode = 2;

    const char *name() const override { return "FAKE"; }
    int init(const char *) override { return 0; }
    int deInit() override { return 0; }
    uint32_t apiVersion() override { return 0x120B0E01; }
    int networkDetect(NetInfo *) override { return 0; }
    int connect(const char *) override { return connectResult; }
    int connectByServer(const char *, const char *) override { return connectResult; }
    void connectBreak(const char *uid) override { breaks.push_back(uid); }
    int forceClose(int handle) override
    {
        closed.push_back(handle);
        return 0;
    }
    int sessionMode(int, int *m) override
    {
        if (modeResult < 0)
            return modeResult;
        *m = mode;
        return 0;
    }

    int read(int handle, int channel, uint8_t *buffer, int *count, int timeoutMs) override
    {
        ReadCall call{handle, channel, *count, timeoutMs};
        reads.push_back(call);
        if (onRead)
            onRead(call);
        auto &q = channels[channel];
        if (q.empty()) {
            *count = 0;
            return idleResult;
        }
        Piece &p = q.front();
        if (p.code != 0) {
            int code = p.code;
            q.pop_front();
            *count = 0;
            return code;
        }
        size_t take = p.bytes.size() < size_t(call.asked) ? p.bytes.size() : size_t(call.asked);
        if (take > 0)
            std::memcpy(buffer, p.bytes.data(), take);
        p.bytes.erase(p.bytes.begin(), p.bytes.begin() + long(take));
        if (p.bytes.empty())
            q.pop_front();
        *count = int(take);
        return int(take) == call.asked ? 0 : -3;
    }
    int write(int handle, int channel, const uint8_t *data, int length) override
    {
        if (writeResult != 0 && writeFailAfter-- <= 0)
            return writeResult;
        writes.push_back({handle, channel, std::vector<uint8_t>(data, data + length)});
        return length;
    }
    int checkBuffer(int, int channel, uint32_t *waiting, uint32_t *readable) override
    {
        ++checks;
        if (checkResult < 0)
            return checkResult;
        if (waiting)
            *waiting = waitingToSend;
        if (readable)
            *readable = readableOverride >= 0 ? uint32_t(readableOverride) : uint32_t(pending(channel));
        return 0;
    }
    bool sendsExtensionFields() const override { return extFields; }
    P2PPayloadPieceRule framePayloadRule() const override { return pieceRule; }
    P2PDrainRule drainRule() const override { return drain; }
    void pause(int ms) override { pauses.push_back(ms); }
};

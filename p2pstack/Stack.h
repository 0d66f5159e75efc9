#pragma once
// The process-wide state of one own-protocol P2P stack. A process may run
// several (the client's transport, a second transport, simulated peers in
// tests); the process default is what the PPPP-style entry points use.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/time.h>

#include "p2pstack/ServerString.h"
#include "p2pstack/SessionQueue.h"

struct CSession;

struct StackSlot {
    std::mutex mutex;  // held by every slot operation for its whole run
    bool used = false;
    // Moves on each time the slot is freed; part of every handle into the
    // slot (SlotAccess.h), so that a handle names one session only.
    uint32_t generation = 0;
    std::shared_ptr<CSession> session;
};

struct SuperNodeRecord {
    std::mutex mutex;
    uint8_t on = 0;
    std::string id;  // up to 20 characters
    int handle = -1;
    // The thread that steps the super-node session. It is joined, never
    // detached: it steps the stack's slots, so it cannot outlive the stack.
    std::mutex threadLock;  // starting and joining it
    std::thread thread;
    std::atomic<bool> threadRunning{false};
};

class Stack {
public:
    static constexpr int kMaxServers = 6;
    static constexpr int kPayloadSize = 1024;
    static constexpr uint16_t kVersionWord = 0x0E01;

    Stack() = default;
    ~Stack();
    Stack(const Stack &) = delete;
    Stack &operator=(const Stack &) = delete;

    // The instance the process-level entry points use.
    static Stack &processDefault();

    // Limits as the initialisation takes them: out-of-range requests fall
    // back to 6 sessions, 8 channels, 128 packets; the payload is always 1024.
    void setLimits(int sessions, int channelCount, int queue, const char *node);
    // Creates the slot table, open-session queue and network record for the
    // current limits; 0, or -22 when something could not be made.
    int createState();
    // Stops the response thread and frees every session, slot and store.
    void destroyState();

    // Response thread: acknowledgement flush every 10 ms and the heartbeat
    // step every 31st tick for every connected session. 0, or -22.
    int RespThread_Start();
    void RespThread_Stop();
    // One tick of the response thread (exposed so tests can step it).
    void respTick(int tick);

    // LAN listener: reads the broadcast socket once a device listen has
    // opened it and hands each datagram to LanSearchDeal; until then it only
    // sleeps. 0, or -22 when the thread cannot be started.
    int BCstListen_Start();
    void BCstListen_Stop();
    // Opens the broadcast socket on UDP 32108 unless open; 0 or -18.
    int BroadcastListen();

    // Sessions that ended lately, by local port and peer. A Close carries
    // nothing that names its session, so a late Close from an ended session
    // would end a new one that got the same port towards the same peer.
    void noteSessionEnded(uint16_t localPort, const sockaddr_in &peer);
    // Whether a session with this local port and peer ended within the last
    // withinMs milliseconds.
    bool sessionEndedLately(uint16_t localPort, const sockaddr_in &peer, int withinMs);

    // Puts a session that was made outside the slot operations into the
    // first free slot; its handle, or -17 when none is free.
    int attachSession(std::shared_ptr<CSession> session);
    // Frees the handle's session (sending Close when connected) and its slot.
    int detachSession(int handle);

    // Takes a connected session its caller closed while what it wrote is
    // still unsent or unacknowledged: its threads go on until the peer has
    // acknowledged all of it, then it sends its Close and is freed, as a
    // stream socket delivers its data before its end. The response thread
    // ends it; a peer that falls silent ends it by the heartbeat, and none
    // lingers past kLingerMs. Its readers are told of its end at once.
    void lingerSession(std::shared_ptr<CSession> session);
    static constexpr int kLingerMs = 5000;

    int maxSessions = 6;
    int channels = 8;
    int queueSize = 128;
    int payloadSize = kPayloadSize;
    std::string nodeName = "p2p_node";
    uint16_t versionWord = kVersionWord;
    std::vector<sockaddr_in> servers;

    std::shared_ptr<NetInfoStore> netInfo;
    std::shared_ptr<SessionQueue> sessionQueue;
    // A handle is a slot's index and generation (SlotAccess.h).
    std::vector<std::unique_ptr<StackSlot>> slotTable;  // not "slots": Qt defines that word as a macro
    SuperNodeRecord superNode;
    UidCheckTable uidCheck{};  // count 0: no local UID check
    std::atomic<bool> initialised{false};
    std::mutex lifeLock;  // serialises initialisation and de-initialisation
    std::atomic<int> bcastSocket{-1};
    // The local IPv4 address (network order) that new sessions and the
    // broadcast listener bind; 0 (the default) binds every address. A device
    // bound to one loopback address answers nothing on the host's interfaces
    // (and hears no LAN broadcasts).
    std::atomic<uint32_t> bindAddress{0};

private:
    struct Lingering {
        std::shared_ptr<CSession> session;
        std::chrono::steady_clock::time_point until;
    };
    std::mutex lingerLock_;
    std::vector<Lingering> lingering_;
    // One response-thread tick for the lingering sessions; frees those whose
    // delivery is over (every one when `all`).
    void lingerTick(int tick, bool all);

    // The slots' generations across a de-initialisation, so that a handle
    // kept from before it names no session of the next initialisation.
    std::vector<uint32_t> keptGenerations_;

    struct EndedSession {
        uint16_t localPort = 0;
        sockaddr_in peer{};
        timeval endedAt{};  // monotonic
    };
    static constexpr size_t kEndedSessionsMax = 32;
    std::mutex endedLock_;
    std::deque<EndedSession> ended_;

    void respLoop();
    void bcstLoop();
    std::mutex bcstLock_;
    std::atomic<bool> bcstRun_{false};
    std::thread bcstThread_;
    std::mutex respLock_;
    std::atomic<bool> respRun_{false};
    std::thread respThread_;
};

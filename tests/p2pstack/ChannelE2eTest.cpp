// Two sessions on loopback move several megabytes on every channel through a
// proxy that drops, duplicates, delays and reorders datagrams; the bytes read
// must hash (openssl) to the bytes written, across the 16-bit sequence wrap.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "p2pstack/Channel.h"
#include "p2pstack/PktQueue.h"
#include "tests/p2pstack/SessionTestKit.h"
#include "tests/support/TestSupport.h"

using namespace sessiontest;

namespace {

// Channels per session, also the channel limit given to the stack and the length of LossRun's
// per-channel arrays.
constexpr int kChannels = 8;
// Each channel starts this many packets before the wrap, so every stream
// crosses 0xFFFF -> 0 early in its run.
constexpr uint16_t kStartSeq = uint16_t(65536 - 300);

// Hashes a file with the openssl command line; with -r the output starts with the 64 hex digits,
// which are kept. A failed command is recorded as a test failure and yields whatever text was
// read, possibly empty.
std::string sha256Of(const std::string &path) {
    std::string out;
    EXPECT_EQ(wztest::run("openssl dgst -sha256 -r '" + path + "'", &out), 0);
    return out.substr(0, 64);
}

// One transfer's settings and results; each run has its own, so the three threads in the test
// write to separate objects.
struct LossRun {
    double loss = 0;
    uint32_t seed = 0;
    // The channels' own pacing (window per 20 ms tick, at most three
    // retransmissions per tick) sets how much fits in the test's time.
    size_t bytesPerChannel = 0;
    std::string sentHash[kChannels];
    std::string recvHash[kChannels];
    // Datagram counts reported by the proxy once the transfer ends.
    uint64_t dropped = 0, duplicated = 0;
    // Per channel, the next sequence number the device's receive queue expects when the transfer
    // ends.
    uint16_t endSeq[kChannels] = {};
    // False when the punch fails; the run then stops before any data moves.
    bool connected = false;
    // True when no read or write returned an error; a run cut off by its deadline still counts as
    // complete, and only the hashes show the shortfall.
    bool complete = false;
};

// Builds a stack and two sessions, connects them through the proxy, presets every channel near the
// wrap, runs a writer and a reader thread per channel from client to device, then hashes both
// sides' files. Presets come before attaching, and impairment only after the connection.
void runTransfer(LossRun &run, const std::string &dir) {
    Stack stack;
    stack.setLimits(4, kChannels, 256, nullptr);
    // ASSERT returns from this function at once on a failed step, leaving connected false.
    ASSERT_EQ(stack.createState(), 0);
    ASSERT_EQ(stack.RespThread_Start(), 0);
    CSessionPtr client = makeSession(stack, kKindClient);
    CSessionPtr device = makeSession(stack, kKindDevice);
    ASSERT_TRUE(client && device);

    // The proxy's impairments are built from the run's loss and seed.
    LossyProxy proxy({run.loss, run.loss / 2, 3000, run.seed});
    proxy.start(client->localPort, device->localPort);
    // The punch goes through the proxy while it still forwards everything, since impairment is
    // switched on only later.
    run.connected = punchConnect(client.get(), device.get(), proxy.portFacingA(), proxy.portFacingB());
    if (!run.connected) return;
    for (int ch = 0; ch < kChannels; ++ch) {
        // Both ends start every channel at kStartSeq, before the sessions are attached and before
        // any data.
        CSession_SeqPreset(client.get(), uint32_t(ch), kStartSeq);
        CSession_SeqPreset(device.get(), uint32_t(ch), kStartSeq);
    }
    int hc = stack.attachSession(client);
    int hd = stack.attachSession(device);
    // Loss, duplication, delay and reorder start only now.
    proxy.impair(true);

    std::vector<std::thread> workers;
    // Shared by all workers: one error stops every writer and reader.
    std::atomic<bool> failed{false};
    for (int ch = 0; ch < kChannels; ++ch) {
        std::string sentPath = dir + "/sent" + std::to_string(ch);
        std::string recvPath = dir + "/recv" + std::to_string(ch);
        // Writer: seeded random bytes in uneven pieces, retried while the
        // send queue is full.
        workers.emplace_back([&, ch, sentPath] {
            // Seeded by run and channel, e.g. seed 12 on channel 3 gives 12 * 31 + 3 = 375, so the
            // channels' bytes differ and repeat from one run to the next.
            std::mt19937 rng(run.seed * 31 + uint32_t(ch));
            std::ofstream out(sentPath, std::ios::binary);
            std::vector<uint8_t> piece;
            size_t left = run.bytesPerChannel;
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
            // Each writer has its own 50-second deadline.
            while (left > 0 && !failed && std::chrono::steady_clock::now() < deadline) {
                // Pieces of 1 to 5000 bytes, never more than remain.
                size_t n = std::min(left, size_t(1 + rng() % 5000));
                piece.resize(n);
                for (auto &b : piece) b = uint8_t(rng());
                // The piece goes to the file before it is sent, so the sent file is exactly what
                // was generated.
                out.write(reinterpret_cast<const char *>(piece.data()), std::streamsize(n));
                size_t off = 0;
                // A short write means the send queue is full; the rest of the piece is offered
                // again after 2 ms.
                while (off < n && !failed && std::chrono::steady_clock::now() < deadline) {
                    int r = CSession_DataWrite(client.get(), uint32_t(ch), piece.data() + off, int(n - off));
                    if (r < 0) {
                        failed = true;
                        break;
                    }
                    off += size_t(r);
                    if (off < n) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                left -= n;
            }
        });
        // Reader for the same channel on the device side.
        workers.emplace_back([&, ch, recvPath] {
            std::ofstream out(recvPath, std::ios::binary);
            std::vector<uint8_t> buf(3000);
            size_t got = 0;
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
            while (got < run.bytesPerChannel && !failed && std::chrono::steady_clock::now() < deadline) {
                // Up to 3000 bytes per call; 0 means nothing is ready yet, so the reader waits 2
                // ms.
                int r = CSession_DataRead(device.get(), uint32_t(ch), buf.data(), int(buf.size()));
                if (r < 0) {
                    failed = true;
                    break;
                }
                if (r == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                out.write(reinterpret_cast<const char *>(buf.data()), r);
                got += size_t(r);
            }
        });
    }
    // Joining also ends each worker, closing its file, so the hashes below see every byte written.
    for (auto &t : workers) t.join();
    run.complete = !failed;
    run.dropped = proxy.dropped();
    run.duplicated = proxy.duplicated();
    for (int ch = 0; ch < kChannels; ++ch) {
        ChannelStat st;
        // recvQueues is indexed by channel; only nextSeq is kept.
        PktQueue_stat(device->recvQueues[size_t(ch)].get(), &st);
        run.endSeq[ch] = st.nextSeq;
    }
    // Sessions are detached before the proxy stops.
    stack.detachSession(hc);
    stack.detachSession(hd);
    proxy.stop();
    for (int ch = 0; ch < kChannels; ++ch) {
        run.sentHash[ch] = sha256Of(dir + "/sent" + std::to_string(ch));
        run.recvHash[ch] = sha256Of(dir + "/recv" + std::to_string(ch));
    }
}

}  // namespace

// Three runs at once, each with its own directory and LossRun: loss 0, 0.05 and 0.10 with 2 MiB, 1
// MiB and 640 KiB per channel, and seeds 11, 12 and 13.
TEST(ChannelE2e, EveryChannelArrivesWholeUnderLossDuplicationAndReorder) {
    ASSERT_TRUE(wztest::haveTool("openssl"));
    wztest::TempDir tmp;
    std::vector<LossRun> runs(3);
    const double losses[] = {0.0, 0.05, 0.10};
    // 2u << 20 is 2,097,152 bytes, 1u << 20 is 1,048,576 and 640u << 10 is 655,360.
    const size_t sizes[] = {2u << 20, 1u << 20, 640u << 10};
    for (size_t i = 0; i < runs.size(); ++i) {
        runs[i].loss = losses[i];
        runs[i].bytesPerChannel = sizes[i];
        runs[i].seed = uint32_t(11 + i);
    }
    std::vector<std::thread> threads;
    for (size_t i = 0; i < runs.size(); ++i) {
        std::string dir = tmp.str() + "/run" + std::to_string(i);
        std::filesystem::create_directory(dir);
        // Each thread touches only runs[i] and its own directory.
        threads.emplace_back([&runs, i, dir] { runTransfer(runs[i], dir); });
    }
    for (auto &t : threads) t.join();

    for (const LossRun &run : runs) {
        // Whole 1024-byte packets in one channel's stream: 2048, 1024 and 640 for the three runs.
        const uint16_t packets = uint16_t(run.bytesPerChannel / 1024);
        SCOPED_TRACE("loss " + std::to_string(run.loss));
        ASSERT_TRUE(run.connected);
        EXPECT_TRUE(run.complete);
        // Drops are required only when loss was asked for.
        if (run.loss > 0) {
            EXPECT_GT(run.dropped, 0u);
        }
        for (int ch = 0; ch < kChannels; ++ch) {
            EXPECT_EQ(run.recvHash[ch], run.sentHash[ch]) << "channel " << ch;
            // The reader passed the wrap: it now expects a number below the
            // start, and at least one per full packet of the stream.
            EXPECT_LT(run.endSeq[ch], kStartSeq) << "channel " << ch;
            // The difference wraps in 16 bits: with kStartSeq 65236 and an end of 1748, (1748 -
            // 65236) mod 65536 = 2048, the first run's packet count.
            EXPECT_GE(uint16_t(run.endSeq[ch] - kStartSeq), packets) << "channel " << ch;
        }
    }
}

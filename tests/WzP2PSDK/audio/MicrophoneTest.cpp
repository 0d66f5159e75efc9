// The microphone path end to end: a private PulseAudio server whose default
// source is a pipe fed a 440 Hz tone, captured through OpenAL Soft's pulse
// backend by AudioRecorder's default capture source.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AudioTestUtil.h"
#include "WzP2PSDK/audio/AudioRecorder.h"
#include "tests/support/TestSupport.h"

extern char **environ;

using namespace audiotest;

namespace {

// Starts one private PulseAudio daemon for the whole test binary. If pulseaudio is missing, SetUp
// returns early, ready() stays false and the test skips.
class PulseMicrophone : public testing::Environment {
public:
    void SetUp() override {
        if (!wztest::haveTool("pulseaudio")) return;
        dir_ = std::make_unique<wztest::TempDir>();
        const std::string d = dir_->str();
        fifo_ = d + "/mic.fifo";
        const std::string socket = d + "/pulse.sock";
        // Server script: a unix socket with anonymous access in the test folder, a null sink, and
        // a pipe source that reads 8000 Hz mono s16le from the fifo and is set as the default
        // source.
        std::ofstream(d + "/mic.pa")
            << "load-module module-native-protocol-unix socket=" << socket << " auth-anonymous=1\n"
            << "load-module module-null-sink sink_name=nullout\n"
            << "load-module module-pipe-source source_name=testmic file=" << fifo_
            << " format=s16le rate=8000 channels=1\n"
            << "set-default-source testmic\n";
        // Limits OpenAL Soft to its pulse backend and points this process at the private socket.
        // SetUp runs before any test, so every recorder sees these variables.
        std::ofstream(d + "/alsoft.conf") << "[general]\ndrivers=pulse\n";
        setenv("ALSOFT_CONF", (d + "/alsoft.conf").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "pulse", 1);
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);

        // The daemon keeps its runtime files in the test's folder.
        const std::string home = "HOME=" + d, runtime = "XDG_RUNTIME_DIR=" + d;
        std::vector<std::string> args = {"pulseaudio", "-n", "-F", d + "/mic.pa", "--daemonize=no",
                                         "--exit-idle-time=-1", "--use-pid-file=no", "--log-target=stderr"};
        // The daemon gets only HOME and XDG_RUNTIME_DIR. The argv pointers point into args, which
        // must outlive the spawn.
        std::vector<char *> argv, envp = {const_cast<char *>(home.c_str()), const_cast<char *>(runtime.c_str()),
                                          nullptr};
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The daemon's stderr goes to pulse.log in the test folder.
        posix_spawn_file_actions_addopen(&fa, 2, (d + "/pulse.log").c_str(), O_WRONLY | O_CREAT, 0600);
        // On spawn failure pid_ is reset to 0, so the wait loop, ready() and TearDown treat the
        // server as absent.
        if (posix_spawnp(&pid_, "pulseaudio", &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&fa);
        // Polls for up to 500 × 20 ms = 10 s.
        for (int i = 0; pid_ && i < 500 && !std::filesystem::exists(fifo_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // the source exists once the fifo does; the socket comes first
    }
    void TearDown() override {
        if (pid_ > 0) {
            // SIGTERM, then waitpid to reap the daemon before its folder is removed.
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        dir_.reset();
    }
    static bool ready() { return pid_ > 0 && std::filesystem::exists(fifo_); }
    static std::string fifo() { return fifo_; }

private:
    std::unique_ptr<wztest::TempDir> dir_;
    // Static so the static ready() and fifo() can be used from the test body without the
    // environment instance.
    static inline pid_t pid_ = 0;
    static inline std::string fifo_;
};

// Registered during static initialisation; gtest takes ownership of the environment and runs SetUp
// before the tests.
[[maybe_unused]] testing::Environment *const microphone = testing::AddGlobalTestEnvironment(new PulseMicrophone);

struct Blocks : AudioRecordDelegate {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::vector<int16_t>> got;
    // Copies the block before taking the lock, so the lock is held only for the push.
    void recvRecording(const uint8_t *data, int64_t length) override {
        std::vector<int16_t> s(size_t(length / 2));
        std::memcpy(s.data(), data, size_t(length));
        std::lock_guard<std::mutex> g(m);
        got.push_back(std::move(s));
        cv.notify_all();
    }
};

}  // namespace

TEST(Microphone, CapturesTheToneThroughOpenALAndPulseAudio) {
    if (!PulseMicrophone::ready()) GTEST_SKIP() << "no PulseAudio server for the test";
    constexpr double kAmplitude = 8000;
    std::atomic<bool> feeding{true};
    // Feeds the pipe at about the real rate, 20 ms at a time.
    std::thread feeder([&] {
        // Opening a fifo write-only blocks until the other end is open for reading; if the open
        // fails, the thread just ends.
        const int fd = open(PulseMicrophone::fifo().c_str(), O_WRONLY);
        if (fd < 0) return;
        int phase = 0;
        while (feeding) {
            std::vector<int16_t> s(160);
            // phase continues across chunks, so the 440 Hz tone has no breaks between 160-sample
            // writes.
            for (auto &v : s) v = int16_t(std::lround(kAmplitude * std::sin(2 * M_PI * 440 * phase++ / 8000.0)));
            if (write(fd, s.data(), s.size() * 2) < 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        close(fd);
    });
    Blocks blocks;
    AudioRecorder recorder(&blocks);
    recorder.start(320);
    ASSERT_NE(nullptr, recorder.audioQueue());
    {
        std::unique_lock<std::mutex> l(blocks.m);
        // 40 blocks of 320 bytes are 40 × 20 ms = 0.8 s of audio at 8000 Hz. The result of the
        // wait is checked by the ASSERT_GE below.
        blocks.cv.wait_for(l, std::chrono::seconds(15), [&] { return blocks.got.size() >= 40; });
    }
    recorder.stop();
    // The feeder loop checks this flag once per 20 ms chunk, so join returns soon after.
    feeding = false;
    feeder.join();

    std::lock_guard<std::mutex> g(blocks.m);
    ASSERT_GE(blocks.got.size(), 40u);
    int toneBlocks = 0;
    for (const auto &b : blocks.got) {
        ASSERT_EQ(160u, b.size());
        // toneLevel is scaled so a sine of amplitude A reads about A; the accepted band is 6400 to
        // 9600.
        const double level = toneLevel(b, 0, b.size(), 440, 8000);
        if (level > kAmplitude * 0.8 && level < kAmplitude * 1.2) ++toneBlocks;
    }
    // Only half of the 40 blocks must carry the full tone, which leaves room for blocks without
    // it, such as at the start of capture.
    EXPECT_GE(toneBlocks, 20);
}

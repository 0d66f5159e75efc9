// Wall-clock pacing of the local file player: a 100-frame, 25 fps MP4 made
// from the test fixture, played at normal speed by one and by four players at
// once; prints the time from the first to the last picture plus one frame
// beside the file's own 4.0 s.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "WzP2PSDK/data/AnnexB.h"
#include "WzP2PSDK/tools/player/WzPlayer.h"
#include "WzP2PSDK/video/wz_rec_mp4old.h"
#include "platform/foundation/Clock.h"

namespace {

// Records the monotonic time of each callback whose state is 2, and releases seconds() when a
// state of 3, 4 or -1 arrives. All members are read and written under lock_.
class Timer : public WzLocalPlayerDelegate {
public:
    void CallBackPlayLocalVideo(WzPlayer *, int, int, int, uint64_t, int, int state) override
    {
        std::lock_guard<std::mutex> g(lock_);
        if (state == 2) shown_.push_back(wz::monotonicUs());
        if (state == 3 || state == 4 || state == -1) {
            done_ = true;
            cond_.notify_all();
        }
    }
    double seconds()
    {
        std::unique_lock<std::mutex> lk(lock_);
        cond_.wait(lk, [&] { return done_; });
        // Adds one 40 ms frame to the span from the first picture to the last. For example, 100
        // frames 40 ms apart span 3.96 s, plus 0.04 gives 4.0 s. Fewer than two pictures give 0.
        return shown_.size() < 2 ? 0 : double(shown_.back() - shown_.front() + 40000) / 1e6;
    }
    size_t frames()
    {
        std::lock_guard<std::mutex> g(lock_);
        return shown_.size();
    }

private:
    std::mutex lock_;
    std::condition_variable cond_;
    std::vector<int64_t> shown_;
    bool done_ = false;
};

bool writeRecording(const std::string &es, const std::string &out)
{
    std::ifstream in(es, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MP4Writer *w = nullptr;
    // Returns false when the input is empty or unreadable, or when the writer cannot be created.
    if (bytes.empty() || MP4_CreateWriter(&w, out.c_str(), 0) != 0) return false;
    MP4_SetAudioStreamParams(w, {2, 8000, 0});
    MP4_SetVideoStreamParams(w, {0, 25, 160, 120});
    MP4_BeginWriting(w);
    // Timestamps start at 5000 and step by 40, so 100 frames cover 4.0 s of file time.
    uint32_t ts = 5000;
    for (const wz::ByteRange &r : wz::splitAccessUnits(bytes.data(), bytes.size(), 4)) {
        bool key = false;
        // Codec 4 is H.264 here, and any IDR NAL unit (type 5) marks the frame as key.
        for (const wz::NalUnit &n : wz::splitNalUnits(bytes.data() + r.offset, r.size, 4)) key |= n.type == 5;
        MP4_WriteFrame(w, bytes.data() + r.offset, int(r.size), key ? kMp4KeyVideo : kMp4Video, ts);
        ts += 40;
    }
    MP4_DestroyWriter(w);
    return true;
}

void playTogether(const std::string &path, int players)
{
    std::vector<std::shared_ptr<WzPlayer>> ps;
    std::vector<std::shared_ptr<Timer>> timers;
    for (int i = 0; i < players; ++i) {
        ps.push_back(WzPlayer::init());
        timers.push_back(std::make_shared<Timer>());
        ps.back()->setDelegate(timers.back());
    }
    // Every player starts before any is waited on, so all of them play at the same time.
    for (auto &p : ps) p->startPlayLocalFile(path);
    for (int i = 0; i < players; ++i) {
        // seconds() blocks until this player reports its end. The players are read in order, so
        // later ones may already have finished.
        const double s = timers[size_t(i)]->seconds();
        std::printf("%d player(s), #%d: %zu frames in %.3f s (file: 4.000 s, %+.2f %%)\n", players, i + 1,
                    timers[size_t(i)]->frames(), s, (s / 4.0 - 1) * 100);
        ps[size_t(i)]->waitUntilIdle(5000);
    }
}

}  // namespace

int main()
{
    // Selects OpenAL Soft's null driver, so playback needs no sound device.
    setenv("ALSOFT_DRIVERS", "null", 1);
    const std::string out = "/tmp/bench_player_" + std::to_string(getpid()) + ".mp4";
    if (!writeRecording(std::string(WZ_SOURCE_DIR) + "/tests/fixtures/player/h264_160x120.h264", out)) {
        std::fprintf(stderr, "cannot write the recording\n");
        return 1;
    }
    playTogether(out, 1);
    playTogether(out, 4);
    std::remove(out.c_str());
    return 0;
}

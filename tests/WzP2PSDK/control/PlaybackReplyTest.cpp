// The playback reply handler without a network: which replies start the
// reader and decoders and with what stream, what stays with the delegates,
// the stop, and the date of a moment.
#include <gtest/gtest.h>

#include <QLocale>

#include "tests/WzP2PSDK/control/PlaybackTestSupport.h"

namespace {

// Writes each value as one 4-byte word with wz::wl32, in order, so a reply can be built from its
// fields; the tests read a field back with wz::rl32. For example, {640, 480, 1} gives a 12-byte
// reply.
std::vector<uint8_t> words(std::initializer_list<uint32_t> values)
{
    std::vector<uint8_t> out(values.size() * 4);
    size_t i = 0;
    for (uint32_t v : values)
        wz::wl32(out.data() + 4 * i++, v);
    return out;
}

// The playback start calls need a day, and any fixed day works for them; fields not set here keep
// whatever TimeDay gives them by default.
TimeDay someDay()
{
    TimeDay t;
    t.year = 2024, t.month = 5, t.day = 20, t.hour = 8;
    return t;
}

}  // namespace

// Each case gives a reply code and reply bytes, whether the reply should create the video and
// audio queues, and the codec, header form and audio type it should leave. The codec comes from
// the fifth word for the extended reply (5 gives 5). The first-generation reply leaves it at 4. A
// 12-byte online reply starts with header form 1 and audio type 1. A zero fourth word refuses the
// reply. A width of 80000, a height of 8, or only two words also start nothing.
TEST(PlaybackReply, StartsTheThreadsOnlyForAnAcceptedSizedReply)
{
    const struct {
        const char *name;
        uint32_t code;
        std::vector<uint8_t> reply;
        bool starts;
        int codec, headerForm, audioType;
    } cases[] = {
        {"extended, H.265", WZ_P2P_PB_PLAY_CONTROL_EXT, words({1920, 1080, 0, 1, 5}), true, 5, 0, 0},
        {"online, 12 bytes without the accepted word", WZ_P2P_PB_PLAY_CONTROL_ONLINE, words({640, 480, 1}), true, 4,
         1, 1},
        {"online, not accepted", WZ_P2P_PB_PLAY_CONTROL_ONLINE, words({640, 480, 0, 0, 4}), false, 4, 0, 0},
        {"first generation keeps the codec", WZ_P2P_PB_PLAY_CONTROL, words({320, 240, 0, 1}), true, 4, 0, 0},
        {"a size no camera sends", WZ_P2P_PB_PLAY_CONTROL_EXT, words({80000, 240, 0, 1, 4}), false, 4, 0, 0},
        {"a picture of 8 lines", WZ_P2P_PB_PLAY_CONTROL_EXT, words({320, 8, 0, 1, 4}), false, 4, 0, 0},
        {"short", WZ_P2P_PB_PLAY_CONTROL_EXT, words({320, 240}), false, 4, 0, 0},
    };
    // A fresh camera for each case, so queues or state from an earlier case cannot carry into the
    // next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto cam = SdCamera::make("WZSIM-100300-SDCRD", "admin", "x");
        cam->startPlayback2(someDay());
        EXPECT_EQ(cam->channel(), int(P2P_CHANNEL_PLAYBACK));
        // Every playback reply also goes on to the delegates.
        EXPECT_FALSE(cam->offer(c.code, c.reply));
        // The video and audio queues exist exactly when the reply starts playback, so both checks
        // follow the same expected flag.
        EXPECT_EQ(bool(cam->video()), c.starts);
        EXPECT_EQ(bool(cam->audio()), c.starts);
        if (c.starts) {
            EXPECT_EQ(cam->codec(), c.codec);
            EXPECT_EQ(cam->headerForm(), c.headerForm);
            EXPECT_EQ(cam->audioType(), c.audioType);
            // The stored width must equal the reply's first word as rl32 reads it back.
            EXPECT_EQ(cam->width(), int(wz::rl32(c.reply.data())));
        }
        // Stopping must leave the camera stopped with no queue and no reader, whether or not this
        // case started anything.
        cam->stopPlayback();
        EXPECT_FALSE(cam->started());
        EXPECT_FALSE(cam->video());
        EXPECT_FALSE(cam->readerRunning());
    }
}

// offer returns true only when the handler keeps the reply for itself instead of passing it to the
// delegates.
TEST(PlaybackReply, TheTimeZoneReplyStaysWithPlaybackOnlyWhilePlaying)
{
    auto cam = SdCamera::make("WZSIM-100300-SDCRD", "admin", "x");
    const auto zone = words({8, 0, 0});
    // Without playback the reply is everybody's, and no start reply is taken.
    EXPECT_FALSE(cam->offer(WZ_P2P_GET_TIME_ZONE, zone));
    EXPECT_FALSE(cam->offer(WZ_P2P_PB_PLAY_CONTROL_EXT, words({320, 240, 0, 1, 4})));
    EXPECT_FALSE(cam->video());
    cam->startPlayback2(someDay());
    EXPECT_TRUE(cam->offer(WZ_P2P_GET_TIME_ZONE, zone));
    // While playing, only the 12-byte zone reply is kept; the same value in 16 bytes still goes on
    // to the delegates.
    EXPECT_FALSE(cam->offer(WZ_P2P_GET_TIME_ZONE, words({8, 0, 0, 0})));
    cam->stopPlayback();
    EXPECT_FALSE(cam->offer(WZ_P2P_GET_TIME_ZONE, zone));
}

// The forms with a grid view argument start and stop the same playback.
TEST(PlaybackReply, TheGridViewFormsPlayAsThePlainOnes)
{
    auto cam = SdCamera::make("WZSIM-100300-SDCRD", "admin", "x");
    const TimeDay t = someDay();
    const auto zone = words({8, 0, 0});
    // Both grid-view forms get a null grid view; each pass starts, checks, and stops before the
    // next form runs.
    for (const auto &start : {std::function<void()>([&] { cam->startPlayback(&t, nullptr); }),
                              std::function<void()>([&] { cam->startPlayback2(t, nullptr); })}) {
        start();
        EXPECT_TRUE(cam->started());
        EXPECT_EQ(cam->channel(), int(P2P_CHANNEL_PLAYBACK));
        EXPECT_TRUE(cam->offer(WZ_P2P_GET_TIME_ZONE, zone));
        cam->stopPlayback();
        EXPECT_FALSE(cam->started());
        EXPECT_FALSE(cam->offer(WZ_P2P_GET_TIME_ZONE, zone));
    }
}

TEST(PlaybackReply, TimeDayOfAMoment)
{
    // The tests run in UTC; the weekday counts from the locale's first day.
    const TimeDay t = WzCamera::getTimeDay(0);
    EXPECT_EQ(t.year, 1970);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.hour + t.minute + t.second, 0);
    // Qt numbers Monday 1 to Sunday 7 and Thursday 4. With Monday first this gives (4 - 1 + 7) % 7
    // + 1 = 4; with Sunday first it gives (4 - 7 + 7) % 7 + 1 = 5.
    const int thursday = (Qt::Thursday - int(QLocale::system().firstDayOfWeek()) + 7) % 7 + 1;
    EXPECT_EQ(t.wday, thursday);
    const TimeDay later = WzCamera::getTimeDay(1716192366);  // 2024-05-20 08:06:06 UTC
    EXPECT_EQ(later.year, 2024);
    EXPECT_EQ(later.month, 5);
    EXPECT_EQ(later.day, 20);
    EXPECT_EQ(later.hour, 8);
    EXPECT_EQ(later.minute, 6);
    EXPECT_EQ(later.second, 6);
}

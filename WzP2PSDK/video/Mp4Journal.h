#pragma once
// The sample journal of a recording being written: beside "<name>.part" the
// writer keeps "<name>.part.journal" and appends one small record per sample
// as it goes into the file (offset, size, track, time stamp, duration, key
// flag), after the records that fix the picture size, the parameter sets and
// the audio rate. The moov, which holds all of it, is written only at the
// end; after a crash the journal rebuilds it. Each record carries its own
// check value, so a record cut short by a power loss ends the journal there.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace wzrec {

constexpr const char *kPartSuffix = ".part";
constexpr const char *kJournalSuffix = ".journal";

// Whether a recording written at `path` keeps a journal: a ".part" file.
bool isPartPath(const std::string &path);
std::string journalPathOf(const std::string &path);

enum class JournalTrack : uint8_t { Video = 0, Audio = 1 };

struct JournalSample {
    JournalTrack track = JournalTrack::Video;
    bool key = false;
    uint32_t offset = 0, size = 0;
    uint32_t timestamp = 0, duration = 0;  // ms
};

struct JournalVideo {
    uint32_t codec = 0;
    uint32_t creationTime = 0;
    std::vector<uint8_t> paramSets[4];  // VPS, SPS, PPS, SEI
};

struct JournalAudio {
    uint32_t sampleRate = 0;
    uint32_t creationTime = 0;
};

struct JournalContents {
    uint32_t width = 0, height = 0;
    std::optional<JournalVideo> video;
    std::optional<JournalAudio> audio;
    std::vector<JournalSample> samples;
    bool cutShort = false;  // a record at the end was incomplete or did not check out
};

// Appends records to a journal; every failure leaves it closed, so a journal
// never holds a gap (what it holds is then a true prefix of the file).
class JournalWriter {
public:
    JournalWriter() = default;
    ~JournalWriter() { close(false); }
    JournalWriter(const JournalWriter &) = delete;
    JournalWriter &operator=(const JournalWriter &) = delete;

    // Creates the journal afresh (never through a link) with its header.
    bool open(const std::string &path, uint32_t width, uint32_t height);
    bool isOpen() const { return file_ != nullptr; }
    void video(const JournalVideo &v);
    void audio(const JournalAudio &a);
    void sample(const JournalSample &s);
    // Puts the journal's records on the disk.
    void sync();
    // Closes it, and removes it when the recording it kept is complete.
    void close(bool remove);

private:
    void append(uint8_t type, const std::vector<uint8_t> &payload);
    FILE *file_ = nullptr;
    std::string path_;
};

// Reads a journal. 0; -1 when it cannot be read or does not begin with its
// header. A damaged or incomplete record ends the contents there.
int readJournal(const std::string &path, JournalContents *out);

}  // namespace wzrec

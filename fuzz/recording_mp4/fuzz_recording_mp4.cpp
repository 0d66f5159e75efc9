// Bytes as an MP4 recording: open, read every sample, seek, read on.
#include "WzP2PSDK/video/wz_rec_mp4old.h"
#include "fuzz/support/InputFile.h"

// Static, so one in-memory file is made once per process and rewritten for each input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static fuzzsupport::InputFile file;
    const char *path = file.set(data, size);
    if (!path) return 0;
    MP4Reader *r = nullptr;
    if (MP4_CreateReader(&r, path, 0) != 0) return 0;
    RecFrameInfo f;
    // At most 2000 reads, so a reader that never reports an end cannot stall the run.
    for (int i = 0; i < 2000 && MP4_ReadFrame(r, &f) == 0; ++i) {}
    // Seeks to 0, 1 and 100 seconds, with four reads after each seek that succeeds.
    for (int seconds : {0, 1, 100}) {
        if (MP4_SeekFrame(r, seconds) == 0) {
            for (int i = 0; i < 4; ++i) MP4_ReadFrame(r, &f);
        }
    }
    MP4_DestroyReader(r);
    return 0;
}

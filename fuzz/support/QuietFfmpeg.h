#pragma once
// FFmpeg reports damaged input and the state of its encoders on standard
// error, where the fuzzer's own report goes: a target that runs FFmpeg
// defines one at namespace scope to keep it quiet.
extern "C" {
#include <libavutil/log.h>
}

namespace fuzzsupport {

struct QuietFfmpeg {
    QuietFfmpeg() { av_log_set_level(AV_LOG_QUIET); }
};

}  // namespace fuzzsupport

/*
 * Turns fixed-size PTZ command payloads into changes of the simulated head. move() logs every
 * well-sized move and shifts the pan or tilt by the move's speed, while preset() stores, recalls
 * or forgets the current position in a map keyed by preset number and logs only the commands it
 * accepted.
 */
#include "tools/camsim/PanTilt.h"

#include "base/ByteStream.h"

namespace camsim {

int PanTilt::move(const uint8_t *payload, size_t size)
{
    // The 16 bytes are channel, direction and run mode (4 bytes each), then two 2-byte speeds.
    if (!payload || size != kMoveSize)
        return -1;
    wz::ByteReader r(payload, size);
    r.skip(4);  // channel
    PtzMove m;
    m.direction = r.rl32();
    m.runMode = r.rl32();
    m.speed = r.rl16();
    m.speed2 = r.rl16();
    // The move is logged before its direction is looked at, so a stop or an unknown direction
    // still appears in moves().
    moves_.push_back(m);
    // Only run mode 1 moves the head: Left at speed 5 in mode 1 takes pan from 0 to -5, and any
    // other mode steps by 0.
    const int step = m.runMode == 1 ? int(m.speed) : 0;
    switch (m.direction) {
    case Left:
        position_.pan -= step;
        break;
    case Right:
        position_.pan += step;
        break;
    case Up:
        position_.tilt += step;
        break;
    case Down:
        position_.tilt -= step;
        break;
    default:
        break;
    }
    return 0;
}

int PanTilt::preset(const uint8_t *payload, size_t size)
{
    if (!payload || size != kPresetSize)
        return -1;
    wz::ByteReader r(payload, size);
    r.skip(4);  // channel
    PtzPreset p;
    p.action = r.rl32();
    p.number = r.rl32();
    if (p.number >= kPresets)
        return -1;
    switch (p.action) {
    case Call: {
        // Calling a preset that was never set fails and is not logged.
        auto it = stored_.find(p.number);
        if (it == stored_.end())
            return -1;
        position_ = it->second;
        break;
    }
    case Set:
        stored_[p.number] = position_;
        break;
    case Delete:
        stored_.erase(p.number);
        break;
    default:
        return -1;
    }
    // Rejected commands return earlier, so only accepted ones reach this log.
    presetCommands_.push_back(p);
    return 0;
}

}  // namespace camsim

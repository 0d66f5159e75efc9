#pragma once
// The simulated camera's pan-tilt head: it obeys move and preset commands
// and keeps every command it took, so a test can ask what the client sent.
// Moves step the head by their speed (left and down negative); stop and the
// lens codes move nothing. Presets 0 to 255 store, recall and forget a
// position.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace camsim {

struct PtzMove {
    uint32_t direction = 0;
    uint32_t runMode = 0;
    uint16_t speed = 0;
    uint16_t speed2 = 0;  // the second speed field, the same on the wire
    bool operator==(const PtzMove &) const = default;
};

struct PtzPreset {
    uint32_t action = 0;  // 23 call, 24 set, 25 delete
    uint32_t number = 0;
    bool operator==(const PtzPreset &) const = default;
};

struct PtzPosition {
    int pan = 0;
    int tilt = 0;
    bool operator==(const PtzPosition &) const = default;
};

class PanTilt {
public:
    static constexpr size_t kMoveSize = 16;
    static constexpr size_t kPresetSize = 12;
    static constexpr uint32_t kPresets = 256;
    enum Direction : uint32_t { Stop = 0, Left = 1, Right = 2, Up = 3, Down = 4 };
    enum Action : uint32_t { Call = 23, Set = 24, Delete = 25 };

    // 0 taken; -1 a payload of the wrong size, an unknown action, a preset
    // number out of range or a call of a preset never set (nothing changes).
    int move(const uint8_t *payload, size_t size);
    int preset(const uint8_t *payload, size_t size);

    const std::vector<PtzMove> &moves() const { return moves_; }
    const std::vector<PtzPreset> &presets() const { return presetCommands_; }
    PtzPosition position() const { return position_; }

private:
    std::vector<PtzMove> moves_;
    std::vector<PtzPreset> presetCommands_;
    std::map<uint32_t, PtzPosition> stored_;
    PtzPosition position_;
};

}  // namespace camsim

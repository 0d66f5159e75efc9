#pragma once
// The commands a simulated camera was sent, in order of arrival (after the
// login), so that tests see what went over the wire and in which order.
#include <cstdint>
#include <mutex>
#include <vector>

namespace camsim {

class CommandLog {
public:
    void add(uint32_t command)
    {
        std::lock_guard<std::mutex> g(lock_);
        commands_.push_back(command);
    }
    std::vector<uint32_t> commands() const
    {
        std::lock_guard<std::mutex> g(lock_);
        return commands_;
    }
    void clear()
    {
        std::lock_guard<std::mutex> g(lock_);
        commands_.clear();
    }

private:
    mutable std::mutex lock_;
    std::vector<uint32_t> commands_;
};

}  // namespace camsim

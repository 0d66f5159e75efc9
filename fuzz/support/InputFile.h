#pragma once
// The readers take a path: each fuzz input becomes the contents of one
// in-memory file, reached through /proc/self/fd.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzzsupport {

class InputFile {
public:
    InputFile() : fd_(memfd_create("fuzz-input", 0)), path_("/proc/self/fd/" + std::to_string(fd_)) {}
    const char *set(const uint8_t *data, size_t size) {
        if (ftruncate(fd_, 0) != 0) return nullptr;
        size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(fd_, data + done, size - done, off_t(done));
            if (n <= 0) return nullptr;
            done += size_t(n);
        }
        return path_.c_str();
    }

private:
    int fd_;
    std::string path_;
};

}  // namespace fuzzsupport

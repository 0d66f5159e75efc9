#pragma once
// A folder for code that writes files by path, made for one input and
// removed with all it holds when that input is done, so that a run leaves
// nothing behind. It lies in memory (/dev/shm) where there is one: a file
// rewritten on a disk is flushed on every close, which would slow a target
// to a few dozen inputs a second.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fuzzsupport {

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm") : tempRoot()) +
                              "/wz-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()))
            path_ = pattern + "/";
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    bool ok() const { return !path_.empty(); }
    // With its separator at the end; empty when the folder could not be made.
    const std::string &path() const { return path_; }

private:
    static std::string tempRoot()
    {
        const char *t = getenv("TMPDIR");
        return t && *t ? t : "/tmp";
    }
    std::string path_;
};

}  // namespace fuzzsupport

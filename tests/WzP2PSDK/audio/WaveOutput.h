#pragma once
// Sound tests play through OpenAL Soft's wave-file backend: what is played is
// mixed, in real time, into a mono 16-bit 8 kHz WAV file that ffmpeg reads back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/TestSupport.h"

namespace audiotest {

// Points OpenAL Soft at the wave backend before anything in the process opens
// a device; the configuration is read once per process. Register it once per
// test program with testing::AddGlobalTestEnvironment.
class WaveOutput : public testing::Environment {
public:
    void SetUp() override {
        dir_ = std::make_unique<wztest::TempDir>();
        file_ = dir_->str() + "/out.wav";
        const std::string conf = dir_->str() + "/alsoft.conf";
        std::ofstream(conf) << "[general]\nchannels=mono\nsample-type=int16\nfrequency=8000\n"
                               "[wave]\nfile=" << file_ << "\n";
        setenv("ALSOFT_DRIVERS", "wave", 1);
        setenv("ALSOFT_CONF", conf.c_str(), 1);
    }
    void TearDown() override { dir_.reset(); }
    static std::string file() { return file_; }

private:
    std::unique_ptr<wztest::TempDir> dir_;
    static inline std::string file_;
};

}  // namespace audiotest

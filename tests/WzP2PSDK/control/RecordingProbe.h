#pragma once
// What ffprobe and ffmpeg make of a recording: the streams with their
// fields, the first picture's type, and whether it decodes without a word.
#include <map>
#include <sstream>
#include <string>

#include "tests/support/TestSupport.h"

namespace recprobe {

// Per stream type ("video", "audio"): codec_name, width, height,
// sample_rate, channels, nb_read_packets. Empty when ffprobe refuses the file.
inline std::map<std::string, std::map<std::string, std::string>> probe(const std::string &path)
{
    std::string out;
    std::map<std::string, std::map<std::string, std::string>> streams;
    if (wztest::run("ffprobe -v error -count_packets -show_entries "
                    "stream=codec_type,codec_name,width,height,sample_rate,channels,nb_read_packets "
                    "-of compact=p=0 '" + path + "'",
                    &out) != 0)
        return streams;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::map<std::string, std::string> fields;
        std::istringstream parts(line);
        std::string kv;
        while (std::getline(parts, kv, '|'))
            if (auto eq = kv.find('='); eq != std::string::npos)
                fields[kv.substr(0, eq)] = kv.substr(eq + 1);
        streams[fields["codec_type"]] = fields;
    }
    return streams;
}

inline std::string firstPictureType(const std::string &path)
{
    std::string out;
    wztest::run("ffprobe -v error -select_streams v:0 -read_intervals '%+#1' -show_entries frame=pict_type "
                "-of csv=p=0 '" + path + "'",
                &out);
    return out.substr(0, out.find_first_of("\r\n"));
}

// In the file's own time base: frames a reader dropped leave gaps that a
// constant output rate would turn into clashing time stamps.
inline bool decodesCleanly(const std::string &path)
{
    std::string out;
    return wztest::run("ffmpeg -nostdin -v error -i '" + path + "' -enc_time_base -1 -f null - 2>&1", &out) == 0 &&
           out.empty();
}

}  // namespace recprobe

#pragma once
// The live stream the benches feed their cameras: 640x360 H.264 at 25
// frames a second made with the ffmpeg tool, a key frame every second with
// its parameter sets, no B frames and 4-byte start codes throughout, as
// cameras send them. `filter` is added to the ffmpeg tool's video filters.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wzbench {

inline bool makeLiveStream(const std::string &path, int frames, const std::string &filter = {})
{
    const std::string raw = path + ".raw";
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=size=640x360:rate=25 -frames:v " +
                                std::to_string(frames) + (filter.empty() ? "" : " -vf '" + filter + "'") +
                                " -pix_fmt yuv420p -c:v libx264 -preset veryfast -bf 0 -g 25"
                                " -x264-params repeat-headers=1 -f h264 '" + raw + "'";
    if (std::system(command.c_str()) != 0)
        return false;
    std::ifstream in(raw, std::ios::binary);
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> out;
    out.reserve(d.size() + d.size() / 100);
    for (size_t i = 0; i < d.size(); ++i) {
        if (i + 2 < d.size() && d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && (i == 0 || d[i - 1] != 0))
            out.push_back(0);
        out.push_back(d[i]);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(out.data()), long(out.size()));
    return !out.empty();
}

}  // namespace wzbench

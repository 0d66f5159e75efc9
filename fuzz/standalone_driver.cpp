// Runs a libFuzzer-style target without libFuzzer: every file of the corpus
// folders given on the command line, then seeded random inputs and
// mutations of the corpus, for -runs=N rounds. Deterministic for a seed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// Defined by whichever fuzz target this driver is linked with.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// Arguments are -runs=N (10000 by default), -seed=S (1 by default), and any number of files or
// folders whose files make up the corpus.
int main(int argc, char **argv) {
    long runs = 10000;
    unsigned seed = 1;
    std::vector<std::vector<uint8_t>> corpus;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-runs=", 6) == 0) {
            // strtol gives 0 for text that is not a number, so a bad -runs value runs the corpus
            // only.
            runs = std::strtol(argv[i] + 6, nullptr, 10);
        } else if (std::strncmp(argv[i], "-seed=", 6) == 0) {
            seed = static_cast<unsigned>(std::strtoul(argv[i] + 6, nullptr, 10));
        } else {
            // Filesystem errors land in ec instead of throwing, so a missing path adds no files.
            std::error_code ec;
            std::filesystem::path p(argv[i]);
            std::vector<std::filesystem::path> files;
            if (std::filesystem::is_directory(p, ec)) {
                // Only the folder's own regular files are read; subfolders are not entered.
                for (auto &e : std::filesystem::directory_iterator(p, ec))
                    if (e.is_regular_file()) files.push_back(e.path());
            } else if (std::filesystem::is_regular_file(p, ec)) {
                files.push_back(p);
            }
            for (auto &f : files) {
                std::ifstream in(f, std::ios::binary);
                corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
    }
    // Every corpus file runs once, unchanged, before any generated input.
    for (auto &c : corpus) LLVMFuzzerTestOneInput(c.data(), c.size());

    std::mt19937 rng(seed);
    std::vector<uint8_t> buf;
    for (long r = 0; r < runs; ++r) {
        // With a corpus, odd rounds mutate a random corpus entry and even rounds make random
        // bytes; without one, every round is random.
        if (!corpus.empty() && (r & 1)) {
            buf = corpus[rng() % corpus.size()];
            // One to eight edits, each of which overwrites a byte, truncates, appends a byte or
            // flips one bit.
            int edits = 1 + static_cast<int>(rng() % 8);
            for (int e = 0; e < edits; ++e) {
                switch (rng() % 4) {
                case 0:
                    if (!buf.empty()) buf[rng() % buf.size()] = static_cast<uint8_t>(rng());
                    break;
                case 1:
                    // rng() % size is below size, so this always shortens, possibly to nothing: a
                    // 10-byte input keeps 0 to 9 bytes.
                    if (!buf.empty()) buf.resize(rng() % buf.size());
                    break;
                case 2:
                    buf.push_back(static_cast<uint8_t>(rng()));
                    break;
                default:
                    if (!buf.empty()) buf[rng() % buf.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
                }
            }
        } else {
            // Random inputs are 0 to 2047 bytes long.
            buf.resize(rng() % 2048);
            for (auto &b : buf) b = static_cast<uint8_t>(rng());
        }
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    // Reached only when no input crashed, since a crash ends the process.
    std::printf("fuzz driver: %zu corpus inputs, %ld generated inputs, no crash\n", corpus.size(), runs);
    return 0;
}

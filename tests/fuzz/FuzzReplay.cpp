// Runs the seeds of a fuzz target through its entry point once each, so that the normal build
// and CI exercise every target without clang's fuzzer: a seed that crashes, hangs or trips a
// check fails the test. Arguments: seed files or folders of them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> seeds;
    for (int i = 1; i < argc; ++i) {
        const fs::path given(argv[i]);
        if (fs::is_directory(given)) {
            for (const fs::directory_entry& e : fs::directory_iterator(given))
                if (e.is_regular_file())
                    seeds.push_back(e.path());
        } else if (fs::is_regular_file(given)) {
            seeds.push_back(given);
        } else {
            std::fprintf(stderr, "No seed file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "No seeds given.\n");
        return 2;
    }
    std::sort(seeds.begin(), seeds.end());
    for (const fs::path& seed : seeds) {
        std::ifstream in(seed, std::ios::binary);
        const std::vector<char> bytes { std::istreambuf_iterator<char>(in), {} };
        std::printf("%s (%zu bytes)\n", seed.filename().c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu seeds replayed\n", seeds.size());
    return 0;
}

/*
 * Replays stored inputs through one fuzz target without libFuzzer: main looks up the first
 * argument in the kFuzzTargets table, gathers input files from each later argument, and passes
 * each file's whole contents to that target's run function.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

struct FuzzTarget {
    const char* name;
    int (*run)(const std::uint8_t* data, std::size_t size);
};

} // namespace

#include "FuzzTargets.inc"

// Runs the named fuzz target once over every file of the given folders or
// files, so the test build replays the seed corpora without libFuzzer.
int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    // The loop does not break, so a name listed twice resolves to its last entry.
    const FuzzTarget* target = nullptr;
    for (const FuzzTarget& known : kFuzzTargets)
        if (argc > 1 && std::strcmp(known.name, argv[1]) == 0)
            target = &known;
    // A missing or unknown target name exits with 2 before any input is read.
    if (target == nullptr) {
        std::fprintf(stderr, "usage: %s TARGET FOLDER-OR-FILE...: no such target\n", argv[0]);
        return 2;
    }
    int replayed = 0;
    for (int i = 2; i < argc; ++i) {
        std::vector<fs::path> inputs;
        // directory_iterator does not descend, so only files directly inside a folder are
        // replayed.
        if (fs::is_directory(argv[i])) {
            for (const fs::directory_entry& entry : fs::directory_iterator(argv[i]))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
        } else {
            inputs.emplace_back(argv[i]);
        }
        for (const fs::path& input : inputs) {
            std::ifstream file(input, std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                            std::istreambuf_iterator<char>());
            // The value run returns is ignored.
            target->run(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    std::printf("replayed %d inputs of %s\n", replayed, target->name);
    // Exit 1 when nothing was replayed, such as only empty folders, so an empty corpus does not
    // pass.
    return replayed > 0 ? 0 : 1;
}

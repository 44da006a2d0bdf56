#pragma once
// What the fuzz targets run on one input, shared by the libFuzzer targets (clang, `make fuzz`)
// and the replay of the checked-in corpus (g++, `make test`). Whatever the bytes are, each entry
// returns normally: bad data ends in a DataError or a scenario error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tbfuzz {

struct Outcome {
    int errors = 0;          // data or scenario errors raised (and caught)
    std::string firstError;  // the first of them, as reported
};

// The data loader. The input holds up to six files separated by NUL bytes (an empty one is left
// out), loaded from a copy
// of data/ in a temporary folder through the real loader: a scene (fuzz/scene.json, loaded and
// run for two frames), two templates (fuzz/t1.json instantiated from code, fuzz/t2.json), a
// record (fuzz/r1.json), an animator graph (fuzz/a1.json) and physics.json. A seed may name the
// game's own templates and records.
Outcome loadData(const uint8_t* data, size_t size);

// The scenario runner on the game's data: the input is a scenario file, run with at most
// kMaxScenarioFrames frames.
constexpr int kMaxScenarioFrames = 30;
Outcome runScenarioInput(const uint8_t* data, size_t size);

// The save file readers on the game's shared records: the input is the bytes of a save file,
// written as both the progress file and the settings file and loaded into a save record, then
// as the progress file alone beside a missing settings file. A load that fails must leave the
// file's fields as they were, and one that succeeds must read back the same after a save; a
// breach of either is reported in `broken`.
struct SaveOutcome : Outcome {
    std::string broken;
};
SaveOutcome loadSaveFile(const uint8_t* data, size_t size);

}  // namespace tbfuzz

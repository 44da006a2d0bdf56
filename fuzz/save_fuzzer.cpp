// libFuzzer target: the save file readers, container to JSON to record (see tbfuzz::loadSaveFile).
// A load that breaks its promises (a failed one changing the record, a good one not reading back)
// stops the run as a crash.
#include <cstdio>
#include <cstdlib>

#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tbfuzz::SaveOutcome out = tbfuzz::loadSaveFile(data, size);
    if (!out.broken.empty()) {
        std::fprintf(stderr, "%s\n", out.broken.c_str());
        std::abort();
    }
    return 0;
}

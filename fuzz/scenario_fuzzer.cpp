// libFuzzer target: scenario files through the scenario runner's checks and run, frames capped.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tbfuzz::runScenarioInput(data, size);
    return 0;
}

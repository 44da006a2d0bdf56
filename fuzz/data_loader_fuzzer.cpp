// libFuzzer target: scenes, templates, records, animator graphs and physics settings through the
// real loader (see tbfuzz::loadData for the input's layout).
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tbfuzz::loadData(data, size);
    return 0;
}

#pragma once
// The common strict reader of designer data files. Every JSON file of the data folder (build
// list, scenes, templates, records, animator graphs, settings files) is read through it, so
// every fault comes out the same way: a DataError naming the file and the JSON path, never a
// crash, never a printed warning with defaults kept.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/data/DataError.h"

namespace tb {

using json = nlohmann::ordered_json;

// Arrays and objects nested deeper than this are refused while parsing: deeper data is a
// damaged file, and whatever walks it recursively afterwards must not run out of stack.
constexpr int kMaxJsonDepth = 256;

// Designer data files larger than this are refused before they are read: no scene comes near it,
// so a bigger file is a mistake, and reading it whole would hold all of it in memory.
constexpr std::uintmax_t kMaxDataFileBytes = 64u << 20;

// Parses the text of a data file. Bad syntax, a number beyond double range, a key given twice
// in one object and nesting beyond kMaxJsonDepth throw DataError(file, path of the fault, ...).
json parseDataText(std::string_view text, const std::string& file);

// Reads and parses the file at `path` (named `path` in errors). A missing file throws a
// DataError whose missingFile is set; a folder is reported as a folder, a file over
// kMaxDataFileBytes as too large.
json readDataFile(const std::string& path);

}  // namespace tb

#pragma once
// The JSON text of a save file: a record's persisted fields (platform/data/SaveIO.h). Faults come
// out as SaveFileError naming the file, and for a damaged text the JSON path of the value
// ("/boughtitems/2/price").
#include <string>
#include <string_view>

#include "platform/data/Record.h"

namespace tb {

// A record referred to that was not loaded from data, or text that cannot be written as UTF-8,
// throws SaveFileError naming `file`.
std::string saveFileText(const Record& record, const std::string& file);
// Every value is read and checked before any field changes, so a damaged text throws and leaves
// the record as it was. References resolve through the engine that loaded `record`.
void readSaveFileText(Record& record, std::string_view text, const std::string& file);

}  // namespace tb

/*
 * Turns a registered record's persisted fields into compact JSON text and back, using the type
 * description the registry holds for it. Both directions translate DataError into SaveFileError,
 * so callers handle one exception type for either; only the reading side marks the file as
 * damaged.
 */
#include "records/SaveFileText.h"

#include "platform/data/DataFile.h"
#include "platform/data/SaveIO.h"
#include "records/SaveFileError.h"

namespace tb {

namespace {

const TypeDesc& typeOf(const Record& record) {
    const TypeDesc* d = Registry::get().typeOf(record);
    if (!d) throw std::logic_error(std::string("record type not registered: ") + typeid(record).name());
    return *d;
}

}  // namespace

std::string saveFileText(const Record& record, const std::string& file) {
    json j;
    try {
        j = writeSavedFields(typeOf(record), static_cast<const EngineObject*>(&record), file);
    } catch (const DataError& e) {
        throw SaveFileError(file, e.message);
    }
    try {
        // Strict mode makes dump throw on a string that is not UTF-8 instead of replacing or
        // dropping the bad bytes.
        return j.dump(-1, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception& e) {
        throw SaveFileError(file, std::string("cannot be written as JSON: ") + e.what());
    }
}

void readSaveFileText(Record& record, std::string_view text, const std::string& file) {
    try {
        SaveReader in(file, record.engine);
        readSavedFields(typeOf(record), static_cast<EngineObject*>(&record), parseDataText(text, file), in);
    } catch (const DataError& e) {
        throw SaveFileError::damagedFile(file, (e.jsonPath.empty() ? "/" : e.jsonPath) + ": " + e.message);
    }
}

}  // namespace tb

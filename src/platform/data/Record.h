#pragma once
// A shared record: designer data loaded once per engine and shared by reference under its key
// (its path under data/, such as "records/settings.json").
#include <memory>
#include <string>

#include "platform/core/Ref.h"

namespace tb {

class Engine;

class Record : public EngineObject {
  public:
    std::string key;
    // The engine whose data library loaded the record, which resolves the record keys a saved
    // copy of it names; null for a record made in code.
    Engine* engine = nullptr;
};

template <class T>
using RecordRef = std::shared_ptr<T>;

// A reference to an object template under data/ (such as "templates/player.json").
struct TemplateRef {
    std::string key;
    bool empty() const { return key.empty(); }
    friend bool operator==(const TemplateRef&, const TemplateRef&) = default;
};

}  // namespace tb

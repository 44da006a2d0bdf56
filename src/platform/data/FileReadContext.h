#pragma once
// Reads a data file that holds no object references (settings files, animator graphs) through
// the common field readers, so its errors name the file and the JSON path like any other.
#include "platform/data/Registry.h"

namespace tb {

class FileReadContext : public ReadContext {
  public:
    using ReadContext::ReadContext;
    void resolveObject(const std::string&, std::function<void(GameObject*)>) override {
        fail("this file holds no object references");
    }
};

}  // namespace tb

#pragma once
// One post-processing effect inside a VolumeProfile. Effects are shared records owned by their
// profile, so every holder of a reference sees run-time changes.
#include "platform/data/Record.h"

namespace tb {

class VolumeEffect : public Record {
  public:
    bool active = true;  // an inactive effect is kept but not drawn
};

}  // namespace tb

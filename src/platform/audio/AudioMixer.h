#pragma once
// A mixer group with one exposed parameter, "Volume", in decibels. Sources routed to it are
// scaled by its gain.
#include <string>

#include "platform/data/Record.h"

namespace tb {

class AudioMixer : public Record {
  public:
    float volumeDb = 0;  // decibels; -80 is silence

    // Exposed parameters by name; false for a name the mixer does not expose.
    bool setFloat(const std::string& name, float value);
    bool getFloat(const std::string& name, float& value) const;

    float gain() const;  // linear factor of volumeDb

  private:
    // The mix asks for the gain once per sample: recomputed only when the volume changed.
    mutable float cachedDb_ = 0;
    mutable float cachedGain_ = 1;
};

}  // namespace tb

#pragma once
// The player's settings: one shared record, so a change made by one holder is seen by all.
#include <cstdint>
#include <string>

#include "platform/data/Record.h"
#include "records/TargetFps.h"

namespace tb {

class SettingsPreset : public Record {
  public:
    // Game settings
    float senstivity = 10;  // look and inspect turning multiplier, 1..30
    // Video settings
    TargetFps targetFps = TargetFps::FPS60;  // the data record sets it; 60 keeps a bare record usable
    float renderScale = 0.5f;                // render resolution as a fraction of the screen, 0.1..1
    float shadowDistance = 50;               // world units, 0..50
    bool usePostProcessing = true;           // post-processing on every camera
    int32_t textureQuality = 0;              // 0 full resolution, each step halves it, 0..3
    float music = 1;                         // linear volume, 0..1
    float sfx = 1;                           // linear volume, 0..1
    bool hints = true;                       // level hints teach the controls once per save

    // Writes the settings file (a full path); SaveFileError when it cannot be written, and the
    // old file is kept whole.
    void Save(const std::string& datapath);
    // Reads the settings file; with no file there, saves instead. A damaged file throws
    // SaveFileError and leaves every field as it was. Keys the text lacks keep their field.
    void Load(const std::string& datapath);
};

}  // namespace tb

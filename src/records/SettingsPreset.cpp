#include "records/SettingsPreset.h"

#include <filesystem>

#include "platform/data/Registry.h"
#include "records/SaveJsonReader.h"
#include "records/TextContainer.h"

namespace tb {

namespace {

// The persisted fields, so a file is read in full before any of them changes.
struct Persisted {
    float senstivity;
    TargetFps targetFps;
    float renderScale;
    float shadowDistance;
    bool usePostProcessing;
    int32_t textureQuality;
    float music;
    float sfx;
};

TargetFps readTargetFps(SaveJsonReader& in, const json& v) {
    const int fps = in.integer(v);
    for (TargetFps t : {TargetFps::FPS30, TargetFps::FPS60, TargetFps::FPS120, TargetFps::FPS200})
        if (fps == int(t)) return t;
    in.fail(std::to_string(fps) + " is not a target frame rate (30, 60, 120 or 200)");
}

}  // namespace

void SettingsPreset::Save(const std::string& datapath) {
    json j = json::object();
    j["senstivity"] = detail::floatJson(senstivity);
    j["targetFps"] = int(targetFps);
    j["renderScale"] = detail::floatJson(renderScale);
    j["shadowDistance"] = detail::floatJson(shadowDistance);
    j["usePostProcessing"] = usePostProcessing;
    j["textureQuality"] = textureQuality;
    j["music"] = detail::floatJson(music);
    j["sfx"] = detail::floatJson(sfx);
    writeTextContainerFile(datapath, saveJsonText(j, datapath));
}

void SettingsPreset::Load(const std::string& datapath) {
    std::error_code ec;
    if (!std::filesystem::exists(datapath, ec)) {
        Save(datapath);
        return;
    }
    SaveJsonReader in(datapath);
    const json j = in.parse(readTextContainerFile(datapath));
    in.expectObject(j);
    Persisted p{senstivity,        targetFps,      renderScale, shadowDistance,
                usePostProcessing, textureQuality, music,       sfx};
    for (auto& [key, value] : j.items()) {
        SaveJsonReader::Scope s(in, key);
        if (key == "senstivity")
            p.senstivity = in.number(value);
        else if (key == "targetFps")
            p.targetFps = readTargetFps(in, value);
        else if (key == "renderScale")
            p.renderScale = in.number(value);
        else if (key == "shadowDistance")
            p.shadowDistance = in.number(value);
        else if (key == "usePostProcessing")
            p.usePostProcessing = in.boolean(value);
        else if (key == "textureQuality")
            p.textureQuality = in.integer(value);
        else if (key == "music")
            p.music = in.number(value);
        else if (key == "sfx")
            p.sfx = in.number(value);
        // Other keys name no field and are passed over.
    }
    senstivity = p.senstivity;
    targetFps = p.targetFps;
    renderScale = p.renderScale;
    shadowDistance = p.shadowDistance;
    usePostProcessing = p.usePostProcessing;
    textureQuality = p.textureQuality;
    music = p.music;
    sfx = p.sfx;
}

TB_REGISTER(SettingsPreset) {
    t.field("senstivity", &SettingsPreset::senstivity);
    t.field("targetFps", &SettingsPreset::targetFps);
    t.field("renderScale", &SettingsPreset::renderScale);
    t.field("shadowDistance", &SettingsPreset::shadowDistance);
    t.field("usePostProcessing", &SettingsPreset::usePostProcessing);
    t.field("textureQuality", &SettingsPreset::textureQuality);
    t.field("music", &SettingsPreset::music);
    t.field("sfx", &SettingsPreset::sfx);
}

}  // namespace tb

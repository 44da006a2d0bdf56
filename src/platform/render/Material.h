#pragma once
// A shared surface description: a main colour plus further colour properties reached by handle
// (such as the emission colour that makes an indicator glow). Shared by every renderer using it,
// so changing a colour shows on all of them.
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/Math.h"
#include "platform/data/Record.h"
#include "platform/geometry/SpriteRef.h"

namespace tb {

struct Bitmap;

class Material : public Record {
  public:
    // Property handles are process-wide and stable: the same name always gives the same id.
    static int propertyId(std::string_view name);
    static const std::string& propertyName(int id);  // "" for an unknown id
    static int colorId();                            // "_Color": the main colour
    static int baseColorId();                        // "_BaseColor": another name of the main colour
    static int emissionId();                         // "_EmissionColor"

    Color color{1, 1, 1, 1};
    Color emission{0, 0, 0, 1};  // added to the lit colour, unlit glow
    // World units per repeat of the shared surface texture (tiles and grain) laid over the colour;
    // 0 leaves the surface plain. Its resolution follows the texture detail limit.
    float textureTiling = 0;
    // A PNG under data/ (such as "textures/concrete.png") laid over the colour in place of the
    // shared surface texture, projected the same way at `textureTiling`; read when the record loads.
    SpriteRef texture;
    // Both sides of each face are drawn (thin or open surfaces seen from behind); otherwise the
    // faces turned away from the camera are skipped.
    bool doubleSided = false;

    void setColor(int id, Color c);
    // The colour of a property; unset properties read as black (opaque).
    Color getColor(int id) const;
    bool hasColor(int id) const;

    // The decoded `texture`, or nullptr for none (or a material made in code without one).
    const Bitmap* image() const { return texture.bitmap; }
    // A picture from elsewhere (a model file's base colour texture) in place of a file of its own.
    void setImage(const Bitmap* image) { texture = {"", image}; }

  private:
    std::unordered_map<int, Color> extra_;  // properties other than the main and emission colours
};

}  // namespace tb

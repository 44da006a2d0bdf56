#pragma once
// A fading ribbon behind a moving object (thrown weapons, blade swings). Points are sampled
// from the object's position once per frame after everything moved, and expire after `time`.
#include <array>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace tb {

class TrailRenderer : public Component {
  public:
    static constexpr int kMaxPoints = 128;  // the oldest point goes when full
    struct Point {
        vec3 position;
        double birth;  // game clock, seconds
    };

    float time = 0.5f;               // seconds a point lives
    float width = 0.1f;              // world units at the head; the tail narrows to 0
    float minVertexDistance = 0.1f;  // world units between samples
    bool emitting = true;
    Color color{1, 1, 1, 0.8f};  // at the head
    Color endColor{1, 1, 1, 0};  // at the tail

    void clear() { count_ = 0; }
    int pointCount() const { return count_; }
    // i = 0 is the oldest point.
    const Point& point(int i) const { return points_[size_t((start_ + i) % kMaxPoints)]; }

    // Adds the current position when it moved far enough and drops expired points.
    void sample(double now);

    void onEnable() override;
    void onDisable() override;

  private:
    std::array<Point, kMaxPoints> points_{};
    int start_ = 0, count_ = 0;
};

}  // namespace tb

#pragma once
// The linear blend skinning the skinned mesh shader does, on the CPU: tests check the shader's
// maths against it, and bounds and picks can use it. A palette entry is a joint's world pose times
// its inverse bind matrix: bind space (the model's rest space) to world space.
//
// The palette is a uniform array of the vertex shader, so its size is bounded by
// GL_MAX_VERTEX_UNIFORM_VECTORS, which OpenGL ES 3.0 and WebGL 2 guarantee to be at least 256
// vec4s. 32 joints of mat4 take 128 of them; the mesh shader's other vertex uniforms (the view and
// light matrices) take 8 more, leaving room on the smallest conforming GPU. A model with more
// joints is refused by the SkinnedMeshRenderer when it is read.
#include <glm/gtc/type_precision.hpp>

#include "platform/core/Math.h"

namespace tb {

constexpr int kMaxSkinJoints = 32;

// Σ weight_i · palette[joint_i] — the matrix that moves one vertex.
inline glm::mat4 skinMatrix(const glm::mat4* palette, glm::u16vec4 joints, vec4 weights) {
    return weights.x * palette[joints.x] + weights.y * palette[joints.y] + weights.z * palette[joints.z] +
           weights.w * palette[joints.w];
}

inline vec3 skinPosition(const glm::mat4* palette, glm::u16vec4 joints, vec4 weights, vec3 bindPosition) {
    return vec3(skinMatrix(palette, joints, weights) * vec4(bindPosition, 1));
}

// A joint's world matrix from a position and rotation only: the body-part nodes are scaled to
// size their colliders, and that scale is not the skeleton's.
inline glm::mat4 rigidMatrix(vec3 position, quat rotation) {
    glm::mat4 m = glm::mat4_cast(rotation);
    m[3] = vec4(position, 1);
    return m;
}

}  // namespace tb

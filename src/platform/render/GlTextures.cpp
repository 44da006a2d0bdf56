/*
 * Uploads bitmaps as mipmapped textures on first request and keeps them until destruction, which
 * needs the GL context still current.
 */
#include "platform/render/GlTextures.h"

#include "platform/render/GlApi.h"

namespace tb {

GlTextures::~GlTextures() {
    for (auto& [key, name] : textures_) {
        GLuint t = name;
        glDeleteTextures(1, &t);
    }
}

unsigned GlTextures::texture(const Bitmap& image, bool repeat) {
    // Wrap mode is texture state, so an image used both ways gets two textures; pixels changed
    // under the same id are not uploaded again.
    const Key key{image.id, repeat};
    if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The mip chain adds about a third: 256x256 counts 349525 bytes, not 262144.
    bytes_ += int64_t(image.width) * image.height * 4 * 4 / 3;
    textures_.emplace(key, t);
    return t;
}

}  // namespace tb

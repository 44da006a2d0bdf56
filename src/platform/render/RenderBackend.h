#pragma once
// Where frames go: a GPU backend draws them, the null backend only keeps count.
#include "platform/render/RenderFrame.h"

namespace tb {

class RenderBackend {
  public:
    virtual ~RenderBackend() = default;
    // False when the backend needs no draw lists (the system then skips gathering them).
    virtual bool wantsDrawLists() const = 0;
    virtual void drawFrame(const RenderFrame& frame) = 0;
    virtual const char* name() const = 0;
    int framesDrawn() const { return framesDrawn_; }

  protected:
    int framesDrawn_ = 0;
};

}  // namespace tb

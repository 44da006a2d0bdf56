/*
 * Converts mouse and finger input to screen pixels and passes it to the sink as touches. A mouse
 * flag and a fixed table of finger slots remember what is down, so moves and ends without a
 * matching down are dropped. Sizes start at 1, so setSize has to run before positions mean
 * anything.
 */
#include "platform/ui/TouchTranslator.h"

#include <algorithm>

namespace tb {

void TouchTranslator::setSize(int screenWidth, int screenHeight, int windowWidth, int windowHeight) {
    // At least 1, which keeps fromMouse from dividing by zero.
    screenW_ = std::max(1, screenWidth);
    screenH_ = std::max(1, screenHeight);
    windowW_ = std::max(1, windowWidth);
    windowH_ = std::max(1, windowHeight);
}

vec2 TouchTranslator::fromMouse(int x, int y) const {
    // The centre of the pixel under the pointer, y flipped to grow upwards.
    float sx = float(screenW_) / float(windowW_), sy = float(screenH_) / float(windowH_);
    // With a window 100 high and a screen 200 high, y 0 gives 199 and y 99 gives 1.
    return {(float(x) + 0.5f) * sx, float(screenH_) - (float(y) + 0.5f) * sy};
}

vec2 TouchTranslator::fromFinger(float x, float y) const {
    // Positions outside the window are held at its edge.
    return {std::clamp(x, 0.0f, 1.0f) * float(screenW_), (1 - std::clamp(y, 0.0f, 1.0f)) * float(screenH_)};
}

void TouchTranslator::mouseButton(bool down, int x, int y) {
    vec2 p = fromMouse(x, y);
    if (down == mouseDown_) return;  // a repeated press or a release without a press
    mouseDown_ = down;
    // Kept for releaseAll, which is given no coordinates.
    mousePosition_ = p;
    emit(0, down ? TouchPhase::Down : TouchPhase::Up, p);
}

void TouchTranslator::mouseMotion(int x, int y) {
    if (!mouseDown_) return;
    mousePosition_ = fromMouse(x, y);
    emit(0, TouchPhase::Move, mousePosition_);
}

TouchTranslator::Finger* TouchTranslator::find(int64_t finger) {
    for (auto& f : fingers_)
        if (f.used && f.finger == finger) return &f;
    return nullptr;
}

void TouchTranslator::fingerDown(int64_t finger, float x, float y) {
    vec2 p = fromFinger(x, y);
    // A finger already tracked keeps its slot and id.
    Finger* f = find(finger);
    if (!f) {
        // The smallest id no held finger uses, so ids stay small and are reused.
        for (int id = 1; id <= kMaxFingers && !f; ++id) {
            bool taken = false;
            // Ids are searched apart from slots: with 1 and 3 held, the next finger gets 2,
            // whichever slot is free.
            for (auto& g : fingers_) taken = taken || (g.used && g.id == id);
            if (taken) continue;
            for (auto& g : fingers_)
                if (!g.used) {
                    g = {true, finger, id, p};
                    f = &g;
                    break;
                }
        }
        if (!f) return;  // more fingers than tracked: ignored until one lifts
    }
    f->position = p;
    emit(f->id, TouchPhase::Down, p);
}

void TouchTranslator::fingerMotion(int64_t finger, float x, float y) {
    if (Finger* f = find(finger)) {
        f->position = fromFinger(x, y);
        emit(f->id, TouchPhase::Move, f->position);
    }
}

void TouchTranslator::endFinger(int64_t finger, float x, float y, TouchPhase phase) {
    if (Finger* f = find(finger)) {
        // Freed before the sink runs, so heldTouches no longer counts this finger there; the
        // slot's id remains readable.
        f->used = false;
        emit(f->id, phase, fromFinger(x, y));
    }
}

void TouchTranslator::fingerUp(int64_t finger, float x, float y) { endFinger(finger, x, y, TouchPhase::Up); }

void TouchTranslator::fingerCancel(int64_t finger, float x, float y) {
    endFinger(finger, x, y, TouchPhase::Cancel);
}

// Once cancelled here, a late up for the same button or finger finds nothing held and emits
// nothing.
void TouchTranslator::releaseAll() {
    if (mouseDown_) {
        mouseDown_ = false;
        emit(0, TouchPhase::Cancel, mousePosition_);
    }
    for (auto& f : fingers_)
        if (f.used) {
            f.used = false;
            emit(f.id, TouchPhase::Cancel, f.position);
        }
}

int TouchTranslator::heldTouches() const {
    int n = mouseDown_ ? 1 : 0;
    for (auto& f : fingers_) n += f.used;
    return n;
}

}  // namespace tb

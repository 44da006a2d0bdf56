/*
 * Takes a scene switch from request to activation. A synchronous load prepares, reads and
 * activates within one call, while an asynchronous one waits in pending_ and is moved on by
 * update(), once per call. Main thread and reader thread share the Pending: until its `read` flag
 * is set, the main thread looks only at the atomics of a threaded load. Both routes end in
 * activate(), and a replaced load sits in retired_ until its thread can be joined.
 */
#include "platform/core/SceneManager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace tb {

namespace {
// Progress shown while reading stays below the mark that means "read".
const float kReadingCeiling = std::nextafter(SceneManager::kReadProgress, 0.0f);

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}
}  // namespace

SceneManager::~SceneManager() {
    // The pending load joins the retired ones first, so the blocking join covers its reader too;
    // destroying a joinable std::thread would terminate the program.
    if (pending_) retire(std::move(pending_));
    joinRetired(true);
}

void SceneManager::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= int(buildList.size()))
        throw std::out_of_range("no scene at build index " + std::to_string(buildIndex));
    loadScenePath(buildList[buildIndex], buildIndex);
}

void SceneManager::loadScenePath(const std::string& path, int buildIndex) {
    if (!prepare) throw std::logic_error("no scene loader installed");
    // Without an index the path is looked up in the build list; the last match wins, and an
    // unlisted path keeps its negative index.
    if (buildIndex < 0)
        for (size_t i = 0; i < buildList.size(); ++i)
            if (buildList[i] == path) buildIndex = int(i);
    std::unique_ptr<SceneContent> content = prepare(path);
    LoadProgress progress;
    content->read(progress);
    activate(std::move(content), path, buildIndex);
}

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= int(buildList.size()))
        throw std::out_of_range("no scene at build index " + std::to_string(buildIndex));
    if (!prepare) throw std::logic_error("no scene loader installed");
    if (pending_) retire(std::move(pending_));
    auto p = std::make_unique<Pending>();
    p->buildIndex = buildIndex;
    p->op = std::make_shared<AsyncLoad>();
    p->requestFrame = engine_.time.frameCount;
    p->sliced = !(kThreadsAvailable && threadedLoads);
    try {
        p->content = prepare(buildList[buildIndex]);
    } catch (...) {
        // A failing prepare is not thrown to the caller: it counts as a finished read, and a later
        // update() reports it through the operation.
        p->error = std::current_exception();
        p->read.store(true, std::memory_order_release);
    }
    if (p->content && !p->sliced) startReader(*p);
    auto op = p->op;
    pending_ = std::move(p);
    return op;
}

void SceneManager::update() {
    joinRetired(false);
    // A request made in frame 10 is passed over while frameCount is 10 and first advanced in frame
    // 11.
    if (!pending_ || pending_->requestFrame >= engine_.time.frameCount) return;
    Pending& p = *pending_;
    if (p.sliced && !waitForLoads && !p.read.load(std::memory_order_relaxed))
        readSlice(p, SceneContent::Clock::now() + sliceBudget);
    if (!p.read.load(std::memory_order_acquire) && !waitForLoads) {
        float reading = std::clamp(p.progress.fraction.load(std::memory_order_relaxed), 0.0f, 1.0f);
        // Half read shows 0.45; fully read but not yet flagged would give 0.9, so the ceiling
        // holds it just below. The max keeps the bar from moving back.
        p.op->progress = std::max(p.op->progress, std::min(reading * kReadProgress, kReadingCeiling));
        return;
    }
    finishReading(p);
    if (p.error) {
        fail(p, describe(p.error));
        return;
    }
    p.op->progress = kReadProgress;
    if (!p.op->allowSceneActivation) return;
    // Taken out of pending_ before activation, so a load requested by code that runs during the
    // switch gets the slot without retiring this one.
    auto done = std::move(pending_);
    try {
        activate(std::move(done->content), buildList[done->buildIndex], done->buildIndex);
    } catch (const std::exception& e) {
        fail(*done, e.what());
        return;
    }
    done->op->progress = 1;
    done->op->isDone = true;
}

void SceneManager::startReader(Pending& p) {
#if TB_LOADER_THREAD
    // The raw pointer stays good when the unique_ptr moves to pending_ or retired_, since the
    // Pending itself does not move.
    Pending* raw = &p;
    p.reader = std::thread([raw] {
        try {
            raw->content->read(raw->progress);
        } catch (...) {
            raw->error = std::current_exception();
        }
        // Set last, after a failure as well: whoever reads true with acquire also sees the content
        // and error written before it.
        raw->read.store(true, std::memory_order_release);
    });
#endif
}

void SceneManager::readSlice(Pending& p, SceneContent::Clock::time_point deadline) {
    try {
        if (p.content->readSlice(p.progress, deadline)) p.read.store(true, std::memory_order_release);
    } catch (...) {
        p.error = std::current_exception();
        p.read.store(true, std::memory_order_release);
    }
}

// The rest of a load's reading, waited for: the loader thread's end, or all remaining slices.
void SceneManager::finishReading(Pending& p) {
    if (p.sliced) {
        while (!p.read.load(std::memory_order_relaxed)) readSlice(p, SceneContent::Clock::time_point::max());
        return;
    }
#if TB_LOADER_THREAD
    if (p.reader.joinable()) p.reader.join();
#endif
}

void SceneManager::fail(Pending& p, const std::string& message) {
    p.op->error = message;
    p.op->isDone = true;
    logLine(engine_, "scene load failed, the current scene stays: " + message);
    // When activation failed, pending_ no longer holds this load and may hold a newer one, which
    // must stay.
    if (pending_.get() == &p) pending_.reset();
}

void SceneManager::retire(std::unique_ptr<Pending> p) {
    p->progress.cancelled.store(true, std::memory_order_relaxed);
#if TB_LOADER_THREAD
    // A load without a running thread is destroyed on return; one with a thread must outlive it,
    // because the reader still writes into it.
    if (p->reader.joinable()) retired_.push_back(std::move(p));
#endif
}

void SceneManager::joinRetired(bool all) {
#if TB_LOADER_THREAD
    std::erase_if(retired_, [all](std::unique_ptr<Pending>& p) {
        // At frame start only finished readers are joined, so the frame does not wait for file
        // reads.
        if (!all && !p->read.load(std::memory_order_acquire)) return false;
        p->reader.join();
        return true;
    });
#else
    (void)all;
#endif
}

void SceneManager::activate(std::unique_ptr<SceneContent> content, const std::string& path, int buildIndex) {
    Scene previous = active_;
    Scene next{std::filesystem::path(path).stem().string(), path, buildIndex};
    try {
        engine_.replaceScene([&] {
            // Set before instantiate() so that code run by it already sees the new scene as
            // active; the catch below puts the old one back.
            active_ = next;
            content->instantiate(engine_);
        });
    } catch (...) {
        active_ = previous;
        throw;
    }
    activeSceneChanged.invoke({previous, next});
    engine_.runPendingStarts();
}

}  // namespace tb

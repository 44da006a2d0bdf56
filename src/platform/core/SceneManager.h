#pragma once
// Scenes by build index. A load replaces every loaded scene. The asynchronous form reads the
// scene's data on a loader thread, or where there are no threads (the browser) in slices of a
// time budget at the start of each frame; either way it reports its progress up to 0.9, holds
// there until activation is allowed, and switches the scene in on the main thread at the start
// of a frame (never the frame of the request). A load that fails leaves the running scene as it
// was and says why.
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/EventList.h"

// A browser build without -pthread cannot start a thread at all (construction fails at run time),
// so the loader thread is not even compiled in there.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define TB_LOADER_THREAD 0
#else
#define TB_LOADER_THREAD 1
#include <thread>
#endif

namespace tb {

class Engine;

struct Scene {
    std::string name;
    std::string path;
    int buildIndex = -1;
};

// Shared by a load's reader thread (when there is one) and the main thread.
struct LoadProgress {
    std::atomic<float> fraction{0};      // 0..1 of the reading done, written by the reader
    std::atomic<bool> cancelled{false};  // the load was dropped: the reader may stop early
};

// One scene's content. Its reading may run on the loader thread and must not touch the engine
// or anything the main thread changes; instantiate() runs on the main thread.
class SceneContent {
  public:
    using Clock = std::chrono::steady_clock;

    virtual ~SceneContent() = default;
    // File reads and parsing, a piece at a time: reads on until `deadline` and returns whether
    // nothing is left to read (all of it read, or the load cancelled). Each call makes some
    // headway however near the deadline is, so a load ends whatever the budget. Throws the
    // loader's error for a scene that cannot be read.
    virtual bool readSlice(LoadProgress& progress, Clock::time_point deadline) { return true; }
    // All of the reading at once (the loader thread, synchronous loads).
    void read(LoadProgress& progress) {
        while (!readSlice(progress, Clock::time_point::max())) {
        }
    }
    // Creates the scene's objects; throws the loader's error for bad data.
    virtual void instantiate(Engine& engine) = 0;
};

struct AsyncLoad {
    float progress = 0;  // 0..0.9 while reading, 0.9 once only the switch remains, 1 when done
    bool allowSceneActivation = true;
    bool isDone = false;  // switched in, or failed
    std::string error;    // why the load failed (file and place in it); empty when it did not
};

class SceneManager {
  public:
    // The fraction an asynchronous load reports once its data is read and only the switch remains.
    static constexpr float kReadProgress = 0.9f;

    explicit SceneManager(Engine& engine) : engine_(engine) {}
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Makes the content of a scene file. Runs on the main thread at the request and must be
    // cheap: the reading belongs in SceneContent::readSlice.
    std::function<std::unique_ptr<SceneContent>(const std::string& path)> prepare;
    std::vector<std::string> buildList;  // scene file paths by build index
    // Whether there is a loader thread to read on.
    static constexpr bool kThreadsAvailable = TB_LOADER_THREAD;
    // Reading time a sliced load takes at the start of each frame: a quarter of a 60 Hz frame,
    // so the loading screen keeps its frame rate while the bar moves.
    static constexpr std::chrono::microseconds kSliceBudget{4000};

    // Frame-exact loads for runs that must repeat byte for byte (scenarios): the first frame
    // after a request waits for the reader instead of polling it.
    bool waitForLoads = false;
    // Asynchronous loads read on a loader thread; otherwise in slices of `sliceBudget` on the
    // main thread. Taken at each request; ignored where there are no threads.
    bool threadedLoads = kThreadsAvailable;
    std::chrono::microseconds sliceBudget = kSliceBudget;

    int sceneCountInBuildSettings() const { return int(buildList.size()); }
    const Scene& activeScene() const { return active_; }

    // Synchronous load (start-up, tests, the scenario runner); throws the loader's error, and
    // the running scene stays when it does.
    void loadScene(int buildIndex);
    void loadScenePath(const std::string& path, int buildIndex = -1);
    // Starts reading the scene in the background (on the loader thread, or from the next frame
    // in slices). A later request replaces this one, whose operation then never completes.
    std::shared_ptr<AsyncLoad> loadSceneAsync(int buildIndex);

    // Raised once after each scene activation: (previous, new).
    EventList<const std::pair<Scene, Scene>&> activeSceneChanged;

    void update();  // advance a pending asynchronous load; called by the engine at frame start

  private:
    struct Pending {
        int buildIndex = -1;
        std::shared_ptr<AsyncLoad> op;
        std::unique_ptr<SceneContent> content;
        int32_t requestFrame = 0;
        bool sliced = false;  // read on the main thread at frame starts, not on a loader thread
        LoadProgress progress;
        std::atomic<bool> read{false};  // the reader is finished; `error` and `content` are its
        std::exception_ptr error;
#if TB_LOADER_THREAD
        std::thread reader;  // not joinable for a sliced load
#endif
    };
    void startReader(Pending& p);
    void readSlice(Pending& p, SceneContent::Clock::time_point deadline);
    void finishReading(Pending& p);
    void activate(std::unique_ptr<SceneContent> content, const std::string& path, int buildIndex);
    void fail(Pending& p, const std::string& message);
    void retire(std::unique_ptr<Pending> p);
    void joinRetired(bool all);

    Engine& engine_;
    Scene active_;
    std::unique_ptr<Pending> pending_;
    std::vector<std::unique_ptr<Pending>> retired_;  // replaced loads whose reader may still run
};

}  // namespace tb

#include "platform/core/SceneManager.h"

#include <filesystem>
#include <stdexcept>

#include "platform/core/Engine.h"

namespace tb {

void SceneManager::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= int(buildList.size()))
        throw std::out_of_range("no scene at build index " + std::to_string(buildIndex));
    loadScenePath(buildList[buildIndex], buildIndex);
}

void SceneManager::loadScenePath(const std::string& path, int buildIndex) {
    if (!prepare) throw std::logic_error("no scene loader installed");
    if (buildIndex < 0)
        for (size_t i = 0; i < buildList.size(); ++i)
            if (buildList[i] == path) buildIndex = int(i);
    activate(prepare(path), path, buildIndex);
}

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= int(buildList.size()))
        throw std::out_of_range("no scene at build index " + std::to_string(buildIndex));
    auto op = std::make_shared<AsyncLoad>();
    pending_ = std::make_unique<Pending>(Pending{buildIndex, op, nullptr, engine_.time.frameCount});
    return op;
}

void SceneManager::update() {
    if (!pending_ || pending_->requestFrame >= engine_.time.frameCount) return;
    Pending& p = *pending_;
    if (!p.content) {
        // The loader's work: parse and check the scene; only the activation remains.
        p.content = prepare(buildList[p.buildIndex]);
        p.op->progress = 0.9f;
        return;
    }
    if (!p.op->allowSceneActivation) return;
    auto done = std::move(pending_);
    activate(std::move(done->content), buildList[done->buildIndex], done->buildIndex);
    done->op->progress = 1;
    done->op->isDone = true;
}

void SceneManager::activate(std::unique_ptr<SceneContent> content, const std::string& path, int buildIndex) {
    Scene previous = active_;
    Scene next{std::filesystem::path(path).stem().string(), path, buildIndex};
    engine_.replaceScene([&] {
        active_ = next;
        content->instantiate(engine_);
    });
    activeSceneChanged.invoke({previous, next});
    engine_.runPendingStarts();
}

}  // namespace tb

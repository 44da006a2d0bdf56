#pragma once
// The rewarded-advertisement service of a running engine: initialise with a game identifier and
// a test-mode flag, ask whether a placement is ready, show it. Showing returns at once; the
// advert runs on its own while the game goes on.
#include <memory>
#include <string>

namespace tb {

class Engine;

class AdvertService {
  public:
    virtual ~AdvertService() = default;
    virtual void initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool isInitialized() const = 0;
    virtual bool isReady(const std::string& placementId) const = 0;
    // Does nothing unless the placement is ready.
    virtual void show(const std::string& placementId) = 0;
};

// The engine's service: the local one (LocalAdverts) unless another was set.
AdvertService& adverts(Engine& engine);
void setAdverts(Engine& engine, std::unique_ptr<AdvertService> service);

}  // namespace tb

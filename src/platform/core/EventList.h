#pragma once
// A list of handlers with zero or one argument, invoked synchronously in subscription order.
// Handlers may add or remove handlers (or destroy objects) while the list is being invoked:
// removed handlers are not called again, handlers added during a call run from the next call.
//
// A component subscribes through subscribe(owner, handler): the handler runs only while its owner
// lives, is dropped once the owner is destroyed, and the returned Subscription drops it earlier
// when reset or destroyed (also after the list itself is gone).
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Ref.h"

namespace tb {

namespace detail {
// What a Subscription reaches its list through; the list outlives none of its anchors' users.
struct EventListAnchor {
    std::function<void(int)> remove;
};
}  // namespace detail

class Subscription {
  public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::EventListAnchor> list, int id) : list_(std::move(list)), id_(id) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& o) noexcept : list_(std::move(o.list_)), id_(std::exchange(o.id_, 0)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            reset();
            list_ = std::move(o.list_);
            id_ = std::exchange(o.id_, 0);
        }
        return *this;
    }
    ~Subscription() { reset(); }

    void reset() {
        if (id_ == 0) return;
        if (auto list = list_.lock()) list->remove(id_);
        list_.reset();
        id_ = 0;
    }
    bool active() const { return id_ != 0 && !list_.expired(); }

  private:
    std::weak_ptr<detail::EventListAnchor> list_;
    int id_ = 0;
};

template <class... Args>
class EventList {
    static_assert(sizeof...(Args) <= 1, "event lists take zero or one argument");

  public:
    using Handler = std::function<void(Args...)>;

    EventList() = default;
    // A copy has the same handlers but its own anchor: subscriptions stay with the original.
    EventList(const EventList& o) : entries_(o.entries_), nextId_(o.nextId_) {}
    EventList& operator=(const EventList& o) {
        entries_ = o.entries_;
        nextId_ = o.nextId_;
        return *this;
    }

    int add(Handler h) {
        if (!h) return 0;
        entries_.push_back({++nextId_, std::make_shared<Handler>(std::move(h)), {}, false});
        return nextId_;
    }
    // The handler runs only while `owner` lives; see the file comment.
    [[nodiscard]] Subscription subscribe(const EngineObject& owner, Handler h) {
        if (!h) return {};
        entries_.push_back(
            {++nextId_, std::make_shared<Handler>(std::move(h)), owner.weak_from_this(), true});
        return Subscription(anchor(), nextId_);
    }
    void remove(int id) {
        for (auto& e : entries_)
            if (e.id == id) e.fn = nullptr;
        compact();
    }
    void removeAll() {
        for (auto& e : entries_) e.fn = nullptr;
        compact();
    }
    int count() const {
        int n = 0;
        for (auto& e : entries_) n += e.fn != nullptr && !ownerGone(e);
        return n;
    }

    void invoke(Args... args) {
        ++depth_;
        size_t n = entries_.size();
        for (size_t i = 0; i < n && i < entries_.size(); ++i) {
            Entry& e = entries_[i];
            if (e.fn && ownerGone(e)) e.fn = nullptr;
            // Hold a share: the handler may remove itself, which drops the stored one. Sharing
            // the handler, not copying it, keeps invocations free of allocation.
            if (std::shared_ptr<Handler> h = e.fn) (*h)(args...);
        }
        --depth_;
        compact();
    }

  private:
    struct Entry {
        int id;
        std::shared_ptr<Handler> fn;
        std::weak_ptr<const EngineObject> owner;
        bool owned;
    };
    static bool ownerGone(const Entry& e) {
        if (!e.owned) return false;
        auto sp = e.owner.lock();
        return !sp || sp->destroyed();
    }
    std::weak_ptr<detail::EventListAnchor> anchor() {
        if (!anchor_) {
            anchor_ = std::make_shared<detail::EventListAnchor>();
            anchor_->remove = [this](int id) { remove(id); };
        }
        return anchor_;
    }
    void compact() {
        if (depth_ > 0) return;
        std::erase_if(entries_, [](const Entry& e) { return !e.fn; });
    }
    std::vector<Entry> entries_;
    int nextId_ = 0;
    int depth_ = 0;
    std::shared_ptr<detail::EventListAnchor> anchor_;
};

}  // namespace tb

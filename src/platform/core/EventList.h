#pragma once
// A list of handlers with zero or one argument, invoked synchronously in subscription order.
// Handlers may add or remove handlers (or destroy objects) while the list is being invoked:
// removed handlers are not called again, handlers added during a call run from the next call.
#include <functional>
#include <memory>
#include <vector>

namespace tb {

template <class... Args>
class EventList {
    static_assert(sizeof...(Args) <= 1, "event lists take zero or one argument");

  public:
    using Handler = std::function<void(Args...)>;

    int add(Handler h) {
        if (!h) return 0;
        entries_.push_back({++nextId_, std::make_shared<Handler>(std::move(h))});
        return nextId_;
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
        for (auto& e : entries_) n += e.fn != nullptr;
        return n;
    }

    void invoke(Args... args) {
        ++depth_;
        size_t n = entries_.size();
        for (size_t i = 0; i < n && i < entries_.size(); ++i) {
            // Hold a share: the handler may remove itself, which drops the stored one. Sharing
            // the handler, not copying it, keeps invocations free of allocation.
            if (std::shared_ptr<Handler> h = entries_[i].fn) (*h)(args...);
        }
        --depth_;
        compact();
    }

  private:
    struct Entry {
        int id;
        std::shared_ptr<Handler> fn;
    };
    void compact() {
        if (depth_ > 0) return;
        std::erase_if(entries_, [](const Entry& e) { return !e.fn; });
    }
    std::vector<Entry> entries_;
    int nextId_ = 0;
    int depth_ = 0;
};

}  // namespace tb

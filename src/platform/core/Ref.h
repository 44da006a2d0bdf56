#pragma once
// Weak references to engine-owned objects: they read as empty once the target is destroyed.
#include <cassert>
#include <memory>

namespace tb {

// Anything the engine owns and may destroy (objects, components, records) derives from this.
class EngineObject : public std::enable_shared_from_this<EngineObject> {
  public:
    virtual ~EngineObject() = default;
    bool destroyed() const { return destroyed_; }

  protected:
    friend class Engine;
    bool destroyed_ = false;
};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {
        if (p) ptr_ = std::shared_ptr<T>(p->shared_from_this(), p);
    }
    template <class U>
    Ref(const Ref<U>& other) : ptr_(other.weak()) {}

    T* get() const {
        auto sp = ptr_.lock();
        if (!sp || sp->destroyed()) return nullptr;
        return sp.get();
    }
    T* operator->() const { return get(); }
    T& operator*() const {
        T* p = get();
        assert(p && "dereferenced an empty Ref: test it (or use get()) when the target may be gone");
        return *p;
    }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { ptr_.reset(); }
    const std::weak_ptr<T>& weak() const { return ptr_; }

  private:
    std::weak_ptr<T> ptr_;
};

}  // namespace tb

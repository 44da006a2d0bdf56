#pragma once
// The coroutine handle and awaitables. The browser build's standard library (libc++ 14) still
// keeps them under std::experimental, where its compiler also looks for the coroutine traits.
#if __has_include(<coroutine>)
#include <coroutine>
namespace tb::co {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace tb::co
#else
#include <experimental/coroutine>
namespace tb::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace tb::co
#endif

// The one place that knows where the compiler keeps its coroutine support: the desktop
// compilers ship <coroutine>, the web toolchain's library only <experimental/coroutine>.
#pragma once

#if __has_include(<coroutine>) && !defined(IVORELA_EXPERIMENTAL_COROUTINE)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif

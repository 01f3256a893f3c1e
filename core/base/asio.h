// The one place the core includes the whole of Boost.Asio from: for the translation units that
// drive sockets, timers, strands and co_spawn. Headers that only need the coroutine type include
// base/task.h.
#pragma once

#include "base/task.h"

// clang-format off
#include <boost/asio.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
// clang-format on

// The core's coroutine type. Headers of the areas include this rather than base/asio.h, so that
// only the translation units that drive sockets, timers and strands pay for the whole of Asio.
// Asio 1.18's awaitable.hpp uses std::exchange without including <utility>, so <utility> comes
// first.
#pragma once

// clang-format off
#include <utility>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/any_io_executor.hpp>
// clang-format on

namespace corvexa {

namespace asio = boost::asio;

template <class T = void>
using Task = asio::awaitable<T>;

}  // namespace corvexa

// The event loop's executor as the areas see it: a handle to post work to and spawn coroutines on,
// without the rest of Asio.
#pragma once

#include "base/task.h"

#include <boost/asio/io_context.hpp>

namespace corvexa {

using LoopExecutor = asio::io_context::executor_type;

}  // namespace corvexa

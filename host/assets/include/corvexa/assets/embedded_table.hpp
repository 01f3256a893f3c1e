#pragma once

#include "corvexa/assets/table.hpp"

namespace corvexa::assets {

// The built web UI embedded in the executable (defined by the generated table of corvexa_assets).
const Table& embedded_table() noexcept;

}  // namespace corvexa::assets

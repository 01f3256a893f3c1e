// The catalogue of stored keys, one header per record family.
#pragma once

#include "store/keys/account.h"      // IWYU pragma: export
#include "store/keys/blogs.h"        // IWYU pragma: export
#include "store/keys/chats.h"        // IWYU pragma: export
#include "store/keys/collections.h"  // IWYU pragma: export
#include "store/keys/events.h"       // IWYU pragma: export
#include "store/keys/settings.h"     // IWYU pragma: export
#include "store/keys/system.h"       // IWYU pragma: export
#include "store/keys/timeline.h"     // IWYU pragma: export

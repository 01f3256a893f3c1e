/*
 * Supplies the production Sleeper, which waits in real time through base's sleep_for.
 */
#include "net/sleeper.h"

namespace corvexa::net {

Sleeper real_sleeper() {
    return &sleep_for;
}

}  // namespace corvexa::net

/*
 * Re-emits the page's mount notice as the screenReady signal for host listeners.
 */
#include "page_events.h"

namespace corvexa::host {

void PageEvents::ready(const QString& route_name) {
    emit screenReady(route_name);
}

}  // namespace corvexa::host

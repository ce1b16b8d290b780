/*
 * Runs the driver's own start and stop once per state change; a failed start may be retried.
 */
#include "host/Hardware.h"

namespace host {

bool IHardware::initialize() {
    if (!initialized)
        initialized = initialize_impl();
    return initialized;
}

void IHardware::terminate() {
    if (initialized)
        terminate_impl();
    initialized = false;
}

} // namespace host

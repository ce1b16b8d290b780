#include "host/Keyboard.h"

namespace host {

bool areKeysHeld(std::initializer_list<Key> /*keys*/) {
    return false;
}

} // namespace host

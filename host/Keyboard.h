#pragma once

#include <initializer_list>

namespace host {

enum class Key { leftControl, leftShift, x, f };

// Whether all of these keys are held down at this moment. With no keyboard to poll, the host reports no key as held.
bool areKeysHeld(std::initializer_list<Key> keys);

} // namespace host

#pragma once

#include "hardware_q7/doorservice/utility/Setting.h"

// The settings that keep the value they had when the module was loaded.
namespace Q7 {

// Added to a person's fingerprint id to give the fingerprint's card number.
extern const ReadOnce<int> fingerCardOffset;

// Whether the host's "card-right" rows follow the rights that are written and deleted.
extern const ReadOnce<int> maintainCardRight;

// Also those of the report hooks.
void readLoadTimeSettings();

} // namespace Q7

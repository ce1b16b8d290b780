#pragma once

#include "hardware_q7/doorservice/services/settings/ServiceSettings.h"
#include "host/PersonInfo.h"

#include <string_view>

namespace Q7 {

// Judges and keeps a card that the service's own reader has read, whose `text` names the reader's port. The swipe's
// chain in a shorter form, as there is no controller: the lists for the directions of `[common] server-verify`, the
// time windows while the holder may pass, the count limits by the `[common] key-in` and `key-out` texts and the way
// out for those let in by hand whatever came before; the verdict's wave, while `[data] enable-service-sound` is set;
// and the record is saved whatever the verdict. -1 for no person, else 0.
int verifyLocalIdCard(std::string_view text, const ServiceSettings& settings, const host::PERSONINFOA* person);

} // namespace Q7

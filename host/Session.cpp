#include "host/Session.h"

namespace host {

OperatorSession getSession(std::string_view /*name*/) {
    return {"0", "local"};
}

} // namespace host

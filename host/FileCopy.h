#pragma once

#include <string_view>

namespace host {

// Copies a file, both paths in the module's form. With `overwrite` false an existing target stays and the call
// fails. A crash leaves the old target or the whole new one.
bool kspCopyFile(std::string_view from, std::string_view to, bool overwrite);

} // namespace host

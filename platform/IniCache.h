#pragma once

#include "platform/IniDocument.h"

#include <memory>
#include <string_view>

namespace platform {

// What the ini file holds now; an empty document when it cannot be read. While the file is unchanged this costs
// one stat. Callable from any thread.
std::shared_ptr<const IniDocument> readIni(std::string_view path);

} // namespace platform

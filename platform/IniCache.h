#pragma once

#include "platform/IniDocument.h"

#include <memory>
#include <string_view>

namespace platform {

// What the ini file holds now; an empty document when it cannot be read. While the file is unchanged this costs
// one stat. Callable from any thread.
std::shared_ptr<const IniDocument> readIni(std::string_view path);

// Makes the next read parse the file again. For a writer: on file systems whose times advance by whole seconds, an
// edit of the same size soon after the last could go unnoticed.
void forgetIni(std::string_view path);

} // namespace platform

#pragma once

#include <map>
#include <string>
#include <string_view>

namespace host {

// A text for the user in the user's language. The stand-in runs in code page 936 with translation off, so the
// text comes back as it is until `setTranslations` has given it a counterpart.
std::string translateCode(std::string_view text);

using Translations = std::map<std::string, std::string, std::less<>>;

// To be called before a module is loaded.
void setTranslations(Translations table);

} // namespace host

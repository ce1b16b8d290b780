#include "host/Translation.h"

namespace host {
namespace {

Translations translations;

} // namespace

std::string translateCode(std::string_view text) {
    const auto found = translations.find(text);
    return found == translations.end() ? std::string{text} : found->second;
}

void setTranslations(Translations table) {
    translations = std::move(table);
}

} // namespace host

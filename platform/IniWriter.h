#pragma once

#include <string_view>

namespace platform {

// Sets one entry, adding the key, the section or the file where it is missing. Every other line stays, and a kill
// at any moment leaves a whole file. Any thread or process may call it.
// A new entry of the file's last section is appended in place (see writeInPlace). False, with the file as it was,
// when the file cannot be read or written, its folder cannot be locked, or the entry would not read back as written
// (canBeIniEntry).
bool writeIniValue(std::string_view path, std::string_view section, std::string_view key, std::string_view value);

// Whether a text from outside may be written into an ini file as a value or part of one: a plain name
// (isPlainName) without `=`, `;`, `[` or `]`, which could be taken for more than a value.
bool isPlainIniValue(std::string_view text);

} // namespace platform

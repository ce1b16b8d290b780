#pragma once

#include <optional>
#include <string>

// The environment of the process. These calls are safe beside each other, from any thread.
namespace host::TQEnvironment {

// A module whose service has failed to start says why in this variable.
constexpr const char* startErrorVariable = "SYSTEM_START_ERROR";

void AddEnvVariable(const char* name, const std::string& value);
std::optional<std::string> GetEnvVariable(const char* name);
void RemoveEnvVariable(const char* name);

} // namespace host::TQEnvironment

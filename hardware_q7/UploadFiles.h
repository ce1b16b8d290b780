#pragma once

#include <string>
#include <string_view>

// The files of a full upload below the working directory, each named by the controller's serial text, which must
// be a plain name. The two images are byte copies of what is uploaded; the two logs are kept only in debug mode and
// begin anew with each preparation.
namespace Q7::uploadFiles {

std::string eepromImage(std::string_view serial);
std::string flashImage(std::string_view serial);
std::string placementLog(std::string_view serial);
std::string flashUploadLog(std::string_view serial);

} // namespace Q7::uploadFiles

namespace Q7 {

// Appends the text, with CR LF for each line feed. 0, or -1 after a line in the driver's log.
int writeTextFile(std::string_view text, const std::string& path);

} // namespace Q7

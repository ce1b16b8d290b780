#pragma once

// The vendor's decoders of ID-card photos, which an operator may put into the service folder.
namespace Q7 {

constexpr const char* decoderLibraryFile = "WltRS.dll";

// The program runs in the service folder with this one argument, and writes its process id to the pid file.
constexpr const char* decoderProgramFile = "deWlt.exe";
constexpr const char* decoderArgument = "4826153907";
constexpr const char* decoderPidFile = "dewlt.pid";

// Ends the process that the pid file names, provided that it is this folder's decoder: the file outlives the
// process, and by now the number may be another's. Does not wait.
void endDecoderProcess();

} // namespace Q7

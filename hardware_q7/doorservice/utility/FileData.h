#pragma once

#include "hardware_q7/protocol/Bytes.h"
#include "platform/File.h"

#include <string>
#include <vector>

// Whole files. A relative name starts at the working directory.
namespace Q7 {

using platform::WriteMode;

// 0, or -1 after a log line when the file cannot be opened or written to the end.
int writeTextFileData(const std::string& name, std::string_view text, WriteMode mode = WriteMode::replaceBinary);
int writeBinaryFileData(const std::string& name, Bytes bytes, WriteMode mode = WriteMode::replaceBinary);

// Writes the text, in text mode, into a file that this call makes: `stem` + ".txt", or, where that is taken,
// `stem` + "-2.txt", "-3.txt", and so on. 0, or -1 after a log line.
int writeNewTextFile(const std::string& stem, std::string_view text);

// The content with line feeds for CR LF; empty when the file cannot be read. It never holds a zero byte: one in
// the file hides the rest of its piece of 1,023 bytes.
std::string readTextFile(const std::string& name);

// Appends the content to `block` and gives 0; -1, with `block` as it was, when the file cannot be read.
int readBinaryFile(const std::string& name, std::vector<std::uint8_t>& block);

} // namespace Q7

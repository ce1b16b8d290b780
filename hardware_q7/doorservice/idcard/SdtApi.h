#pragma once

// The functions of the ID-card reader's library, ".\sdtapi.dll", which are looked up by these names. Every one
// answers a result code; only the two below mean anything to the service. A trailing `ifOpen` that is not 0 asks
// the library to open and close the port around the call itself.
namespace Q7::sdt {

constexpr int success = 144;
constexpr int cardFound = 159; // of `StartFindIDCard`

// Ports 1 to 16 are serial, 1001 to 1016 USB.
using GetCOMBaud = int(int port, unsigned int* baud);
using SetCOMBaud = int(int port, unsigned int currentBaud, unsigned int newBaud);
using OpenPort = int(int port);
using ClosePort = int(int port);
using ResetSAM = int(int port, int flag);

// The security module's id, a text ended by a zero byte, into 128 bytes.
using GetSAMIDToStr = int(int port, char* id, int ifOpen);

// 4 and 8 bytes that the service does not read.
using StartFindIDCard = int(int port, unsigned char* result, int ifOpen);
using SelectIDCard = int(int port, unsigned char* result, int ifOpen);

// The card's 256-byte text (UCS-2) and its 1,024-byte photo, into buffers of 512 and 4,024 bytes.
using ReadBaseMsg = int(int port, unsigned char* text, unsigned int* textLength, unsigned char* photo,
                        unsigned int* photoLength, int ifOpen);

// The card's appended text (UCS-2), possibly empty, into 1,024 bytes.
using ReadNewAppMsg = int(int port, unsigned char* text, unsigned int* length, int ifOpen);

} // namespace Q7::sdt

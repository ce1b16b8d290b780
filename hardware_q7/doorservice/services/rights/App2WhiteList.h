#pragma once

#include <string_view>

// Application 2 keeps the controllers' own right stores in step with a list of card numbers that a web server
// publishes for the installation's machine code.
//
// Files in the working directory:
//   一次性网络白名单.txt        the list whose lines were last queued
//   一次性网络白名单.bak        the one before it
//   一次性网络白名单.download   a download, until its lines are queued
//   权限同步\app2生成历史\<%Y%m%d%H%M%S>.txt   the lines generated at one start ("-2" and so on for a later one
//                                              of the same second)
namespace Q7 {

// At each start of the service, before the workers run, with `appId` 2: downloads the list and appends a line for
// each card that came or went since the last list to the pending right-sync file of every controller in
// `[app2] globalids` of .\config.ini. The new list takes the place of the last only once all its lines are queued,
// so a start after a failure generates them again.
void initApp2();

// Keeps the global id that a connection check announces (field 5 of its text) in `[app2] globalIds` of the
// service's configuration, whatever the application. An id that is no plain ini value is refused, and so is one
// that would make the list longer than the setting can hold. Any thread may call it.
void addApp2GlobalId(std::string_view reportText);

} // namespace Q7

#pragma once

#include <string>

// The fake reader library, ".\sdtapi.dll", is scripted by a file of the working directory: lines "key=value" of
//   open=1001 1003   the ports that open (by default none)
//   samid=1003       the ports whose security module gives `id` (by default none)
//   id=...           that id, "05.01-20240309-0001" by default
//   card=1           a card lies on the reader
//   find=159         what the card search answers while a card lies there (159 by default; 128 without a card)
//   select=144       what the selection answers (144 by default)
//   baud=9600        the port's current rate
// The card's text, appended text and photo are the files below, as they are. Every call is appended to the log as
// one line: the function's name, its arguments and " = " its result.
namespace test::fakeSdt {

constexpr const char* scriptFile = "sdtapi-script.txt";
constexpr const char* textFile = "sdtapi-text.bin";
constexpr const char* appendedFile = "sdtapi-appended.bin";
constexpr const char* photoFile = "sdtapi-photo.bin";
constexpr const char* logFile = "sdtapi-calls.txt";

} // namespace test::fakeSdt

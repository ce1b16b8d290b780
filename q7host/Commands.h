#pragma once

#include "host/DRController.h"
#include "host/ItfDoor.h"
#include "host/UdpCommunicator.h"
#include "q7host/Output.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace q7host {

// Whatever a command may be given, with the values of what is left out.
struct Arguments {
    std::string board;
    int door = 0;
    int operation = 4;
    int mode = 0;
    int milliseconds = host::ItfDoor::keepDuration;
    int sound = 0;
    std::string card;
    std::string from = "2000-01-01 00:00:00";
    std::string until = "2099-12-31 23:59:59";
    std::uint64_t readers = 255;
    int zone = 0;
    int count = 65535;
    int index = 0;
    std::string file;
    std::string text;
    std::string via; // "a.b.c.d:port"
    std::string mac; // lower-case, as the driver reports it
    std::string ip;
    std::string mask;
    std::string gate;
    std::string server;
    std::string name;
};

enum class Presence { required, optional };

// A decimal number within bounds.
struct Number {
    std::variant<int Arguments::*, std::uint64_t Arguments::*> field;
    std::uint64_t lowest;
    std::uint64_t highest;
};

// Any text, kept as GBK.
struct Text {
    std::string Arguments::*field;
};

// A file, named from the folder in which the command is run, and kept as its full path in GBK.
struct FileName {
    std::string Arguments::*field;
};

// A local time written "2026-01-31 23:59:59".
struct TimeText {
    std::string Arguments::*field;
};

// A text of one form, such as an address, kept as ASCII in lower case.
struct FormText {
    std::string Arguments::*field;
    bool (*fits)(std::string_view text);
    const char* form; // as help and complaints show it
};

// What follows BOARD on the command line; an option when its name starts with "--".
struct Parameter {
    const char* name;
    std::variant<Number, Text, FileName, TimeText, FormText> takes;
    const char* help;
    Presence presence = Presence::required;
};

// A command of the site takes no BOARD, and its call gets an empty controller and no communicator, unless the
// command names the address of one.
enum class Scope { controller, site };

struct Call {
    host::ItfDoor& driver;
    const host::DRController& controller;
    host::UdpCommunicator* comm;
    const Arguments& arguments;
};

struct Outcome {
    int code;                // the driver's result
    Values values;           // printed when that is 0
    std::string reason = {}; // why it failed, where the controller's answers do not tell
    std::string text = {};   // printed as it stands, after the values
};

struct Command {
    const char* name;
    const char* help;
    std::vector<Parameter> parameters;
    Outcome (*run)(const Call& call);
    const char* question = nullptr; // asked first, where the driver does not ask by itself
    Scope scope = Scope::controller;
    // Keys of [q7] in config/static.ini and the values that they have for this command, whatever the file says.
    std::vector<std::pair<const char*, const char*>> heldSettings = {};
    // Checked before the question: why the command cannot run, or nothing.
    std::optional<std::string> (*refusal)(const Arguments& arguments, const host::DRController& controller) = nullptr;
    // A site command's communicator: `via` when it is given, else this address.
    const char* peer = nullptr;
};

std::span<const Command> commands();

} // namespace q7host

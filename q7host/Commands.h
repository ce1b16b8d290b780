#pragma once

#include "host/DRController.h"
#include "host/ItfDoor.h"
#include "host/UdpCommunicator.h"
#include "q7host/Output.h"

#include <span>
#include <string>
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
};

enum class Presence { required, optional };

// A number that follows BOARD on the command line; an option when its name starts with "--".
struct Parameter {
    const char* name;
    int Arguments::*field;
    int lowest;
    int highest;
    const char* help;
    Presence presence = Presence::required;
};

struct Call {
    host::ItfDoor& driver;
    const host::DRController& controller;
    host::UdpCommunicator* comm;
    const Arguments& arguments;
};

struct Outcome {
    int code;      // the driver's result
    Values values; // printed when that is 0
};

struct Command {
    const char* name;
    const char* help;
    std::vector<Parameter> parameters;
    Outcome (*run)(const Call& call);
    const char* question = nullptr; // asked first, where the driver does not ask by itself
};

std::span<const Command> commands();

} // namespace q7host

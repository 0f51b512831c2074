// Subcommands of kestle-lib. Each file of subcommands registers its own at start-up:
//
//     static LibCommandRegistration info{{"info", "info SCENE", "prints the objects of a 3DS scene", run_info}};
//
// A command gets the arguments after its name, reports failures with command_error (one line on standard
// error) and returns the exit code. Exceptions that escape a command are reported the same way.
#pragma once

#include <string>
#include <vector>

struct LibCommand {
    const char* name;
    const char* usage;  // the arguments, after "kestle-lib "
    const char* help;   // one line
    int (*run)(const std::vector<std::string>& arguments);
};

struct LibCommandRegistration {
    explicit LibCommandRegistration(LibCommand command);
};

// Every registered command, sorted by name.
std::vector<LibCommand> lib_commands();

// Prints "kestle-lib: " and the message on standard error; returns 1 for the command to return.
int command_error(const std::string& message);

// A picture or animation named on the command line: a plain file, or MEMBER of the library file LIB
// given as LIB:MEMBER. Selects that library (or none) and gives the name the show's loaders take.
// Throws std::runtime_error with a one-line message when the file, library or member is not there or
// the library's password does not open it.
std::string resolve_input(const std::string& input);

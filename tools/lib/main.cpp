// kestle-lib COMMAND ARGUMENTS...: tools for the show's library files, pictures and animations.
#include "tools/lib/commands.h"

#include "formats/library.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>

namespace {

// A function-local static is built on first use. Registrations in other source files run in an
// order the language leaves open, so a plain global vector might not exist yet when the first one
// arrives.
std::vector<LibCommand>& registry()
{
    static std::vector<LibCommand> commands;
    return commands;
}

void print_usage(std::FILE* out)
{
    std::fprintf(out, "usage: kestle-lib COMMAND ARGUMENTS...   (kestle-lib COMMAND --help for one command)\n\n");
    for (const LibCommand& command : lib_commands())
        std::fprintf(out, "  kestle-lib %s\n      %s\n", command.usage, command.help);
}

bool upper_equal(const std::string& a, const std::string& b)
{
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    // The size test has to come first, as std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

}  // namespace

LibCommandRegistration::LibCommandRegistration(LibCommand command) { registry().push_back(command); }

std::vector<LibCommand> lib_commands()
{
    std::vector<LibCommand> commands = registry();
    // Compares the names as strings, since < on two char pointers would order addresses.
    std::sort(commands.begin(), commands.end(),
              [](const LibCommand& a, const LibCommand& b) { return std::string(a.name) < b.name; });
    return commands;
}

int command_error(const std::string& message)
{
    std::fprintf(stderr, "kestle-lib: %s\n", message.c_str());
    return 1;
}

std::string resolve_input(const std::string& input)
{
    // A library left open by an earlier call is dropped first, so a plain file comes back with
    // none selected.
    close_library_file();
    if (std::filesystem::is_regular_file(input))
        return input;
    // The last colon splits the name, so a library path may hold colons itself: a:b.lib:SKY.GIF
    // gives a:b.lib and SKY.GIF.
    size_t colon = input.rfind(':');
    if (colon == std::string::npos)
        throw std::runtime_error("no such file: " + input);
    const std::string library = input.substr(0, colon);
    const std::string member = input.substr(colon + 1);
    if (!std::filesystem::is_regular_file(library))
        throw std::runtime_error("no such file or library: " + input);
    open_library_file(library.c_str());
    // The password and the directory tested here belong to the selected library, so both tests
    // follow the open.
    if (!library_password_ok(program_password()))
        throw std::runtime_error("the password of " + library + " does not open it");
    const auto& directory = library_directory();
    if (std::none_of(directory.begin(), directory.end(), [&](const LibraryEntry& e) { return upper_equal(e.name, member); }))
        throw std::runtime_error("no member " + member + " in " + library);
    return member;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        print_usage(stderr);
        // Exit code 2 marks a missing or unknown command; a failure reported through
        // command_error's result gives 1.
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        print_usage(stdout);
        return 0;
    }
    const std::vector<LibCommand> commands = lib_commands();
    auto command = std::find_if(commands.begin(), commands.end(), [&](const LibCommand& c) { return name == c.name; });
    if (command == commands.end()) {
        command_error("unknown command \"" + name + "\" (kestle-lib --help lists them)");
        return 2;
    }
    std::vector<std::string> arguments(argv + 2, argv + argc);
    // --help anywhere among the arguments wins, and the command does not run.
    if (std::find(arguments.begin(), arguments.end(), "--help") != arguments.end()) {
        std::printf("usage: kestle-lib %s\n%s\n", command->usage, command->help);
        return 0;
    }
    try {
        return command->run(arguments);
    } catch (const std::exception& error) {
        return command_error(error.what());
    }
}

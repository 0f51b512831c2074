// pack, list and extract: library files.
#include "tools/lib/commands.h"

#include "formats/library.h"
#include "tools/writers/library_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Reads a file whole for pack. The regular-file test comes first, so a missing path or a directory
// gets a clear message before a stream is opened.
std::vector<uint8_t> read_file(const std::string& path)
{
    if (!std::filesystem::is_regular_file(path))
        throw std::runtime_error("no such file: " + path);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error("cannot read " + path);
    return bytes;
}

// Changes ASCII letters alone, whatever the locale; other bytes pass through as they are.
std::string upper(std::string text)
{
    for (char& c : text)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
}

int32_t parse_seed(const std::string& text)
{
    int32_t seed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    // from_chars stops at the first character it cannot use, so "12x" leaves end short of the
    // text's end and is refused, as are an empty text, a leading plus or space, and a value beyond
    // 32 bits. A leading minus is taken.
    if (error != std::errc() || end != text.data() + text.size())
        throw std::runtime_error("--seed takes a 32-bit integer, not \"" + text + "\"");
    return seed;
}

// The reader compares a library's password up to its first space with the program's password in upper
// case, so only upper-case passwords without spaces can ever open.
std::string check_password(const std::string& password)
{
    if (password.size() > LIBRARY_PASSWORD_SIZE)
        throw std::runtime_error("a password has at most 15 characters");
    if (std::any_of(password.begin(), password.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == ' '; }))
        throw std::runtime_error("a password is upper case without spaces (the reader compares in upper case)");
    return password;
}

// Builds the library wholly in memory and writes it as the last step, so a bad option, name or
// input file leaves the output untouched. The first positional argument is the output, the rest
// become members in the order given, and options may stand anywhere between them.
int run_pack(const std::vector<std::string>& arguments)
{
    std::vector<std::string> positional;
    int32_t seed = 1;
    std::string password;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--seed" || a == "--password") {
            // The value is taken as it stands, so --seed -5 works.
            if (i + 1 == arguments.size())
                return command_error(a + " needs a value");
            if (a == "--seed")
                seed = parse_seed(arguments[++i]);
            else
                password = check_password(arguments[++i]);
        } else if (a.starts_with("--")) {
            return command_error("pack has no option " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.empty())
        return command_error("pack needs an output file");
    std::vector<LibraryMemberData> members;
    for (size_t i = 1; i < positional.size(); ++i) {
        // Directories are dropped: art/SKY.GIF is stored as SKY.GIF. A path ending in a slash has
        // an empty file name and is refused.
        std::string name = std::filesystem::path(positional[i]).filename().string();
        if (name.empty() || name.size() > MAX_MEMBER_NAME)
            return command_error("member name \"" + name + "\" of " + positional[i] + " is not 1 to 12 characters long");
        // Names that differ in case alone clash: after SKY.GIF, sky.gif is refused. The stored
        // name keeps its own case.
        for (const LibraryMemberData& m : members) {
            if (upper(m.name) == upper(name))
                return command_error("two files are named " + upper(name) + "; the second could never be read");
        }
        members.push_back({name, read_file(positional[i])});
    }
    // No --password, or an empty one, ends in the blank password.
    write_file(positional[0], build_library(members, seed, password.empty() ? BLANK_LIBRARY_PASSWORD : password));
    return 0;
}

// Selects the library, or throws when it is not there.
void select_library(const std::string& path)
{
    if (!std::filesystem::is_regular_file(path))
        throw std::runtime_error("no such library file: " + path);
    open_library_file(path.c_str());
}

int run_list(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1)
        return command_error("usage: kestle-lib list LIB");
    select_library(arguments[0]);
    for (const LibraryEntry& entry : library_directory())
        std::printf("%-12s %10d %10d\n", entry.name.c_str(), entry.offset, entry.length);
    return 0;
}

int run_extract(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 3)
        return command_error("usage: kestle-lib extract LIB MEMBER OUT");
    // Joins the two arguments into LIB:MEMBER so that resolve_input does the checks and leaves the
    // library selected; open_data_file then takes the bare member name.
    const std::string name = resolve_input(arguments[0] + ":" + arguments[1]);
    DataFile file = open_data_file(name.c_str());
    if (!file)
        return command_error("cannot open " + arguments[0]);
    std::vector<uint8_t> data = file.read_rest();
    // A read that brings fewer bytes than the member's length is refused before the output is
    // written.
    if (data.size() != static_cast<size_t>(file.length()))
        return command_error("cannot read " + arguments[1] + " whole");
    write_file(arguments[2], data);
    return 0;
}

// These objects register in their constructors, and nothing refers to them by name. The file has
// to be linked in directly, as a linker may leave out an unreferenced member of a static library.
LibCommandRegistration pack{{"pack", "pack OUT FILES... [--seed N] [--password TEXT]",
                             "writes a library file of the files, each named by its base name (at most 12 characters);"
                             " the password is blank unless given (upper case, at most 15 characters)",
                             run_pack}};
LibCommandRegistration list{{"list", "list LIB", "prints each member's name, data offset and data length", run_list}};
LibCommandRegistration extract{{"extract", "extract LIB MEMBER OUT", "writes one member's data to a file", run_extract}};

}  // namespace

// Any bytes as a library file: the directory is read, then every member the password opens is read
// through open_data_file. (A member that is not found, or a password that does not open, ends the
// process by design, so only names from the directory are asked for, and only when the password opens.)
#include "formats/library.h"
#include "formats/tables.h"
#include "fuzz/fuzz_file.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz_input_file("lib", data, size);
    open_library_file(path.c_str());
    if (library_password_ok(program_password())) {
        std::vector<LibraryEntry> directory = library_directory();
        for (const LibraryEntry& entry : directory) {
            // The first entry of the name wins, which may be an earlier one than this.
            LibraryMember member = find_library_member(entry.name.c_str());
            DataFile file = open_data_file(entry.name.c_str());
            std::vector<uint8_t> bytes = file.read_rest();
            if (bytes.size() != static_cast<size_t>(member.length))
                __builtin_trap();
            load_raw_member(entry.name.c_str(), 33);
        }
    }
    close_library_file();
    return 0;
}

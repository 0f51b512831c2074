// decode and fli: pictures and animations through the show's own readers, out as indexed PNG files.
#include "tools/lib/commands.h"
#include "tools/lib/png_file.h"

#include "formats/gif.h"
#include "formats/library.h"
#include "formats/pictures.h"
#include "toolkit/fli.h"
#include "toolkit/graphics.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace {

// The first bytes of a file (zeros past its end).
std::vector<uint8_t> first_bytes(const std::string& name, size_t count)
{
    DataFile file = open_data_file(name.c_str());
    if (!file)
        throw std::runtime_error("cannot open " + name);
    std::vector<uint8_t> bytes(count, 0);
    file.read(bytes.data(), count);
    return bytes;
}

// Picks the reader by the file's first bytes: "GIF" (also the ".lzw" tables), the CEL magic, or the PCX
// manufacturer byte.
Block* load_picture(const std::string& name, Palette& palette)
{
    // Four bytes are enough for the tests below, and a shorter file is padded with zeros, which
    // match none of them.
    std::vector<uint8_t> start = first_bytes(name, 4);
    if (std::memcmp(start.data(), "GIF", 3) == 0)
        return load_gif(name.c_str(), palette);
    if (start[0] == 0x19 && start[1] == 0x91)
        return load_cel(name.c_str(), palette);
    if (start[0] == 10)
        return load_pcx(name.c_str(), palette);
    throw std::runtime_error(name + " is not a GIF, PCX or CEL picture");
}

int run_decode(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 2)
        return command_error("usage: kestle-lib decode INPUT OUT.png");
    const std::string name = resolve_input(arguments[0]);
    Palette palette{};
    // BlockPtr takes over the raw block; a null one means the reader gave up.
    BlockPtr block(load_picture(name, palette));
    if (!block)
        return command_error(arguments[0] + " cannot be decoded");
    write_picture_png(arguments[1], block->width, block->height,
                      {block->pixels(), static_cast<size_t>(block->width) * static_cast<size_t>(block->height)}, palette);
    return 0;
}

// The palette on show: every range the player sends lands here.
Palette g_shown{};

void show_palette(int start, int end, const Palette& palette)
{
    // end is inclusive and a colour takes three bytes: start 16 and end 31 copy bytes 48 to 95.
    // Colours outside the range keep their earlier values, so g_shown adds up the changes as the
    // animation runs.
    std::copy(palette.begin() + start * 3, palette.begin() + (end + 1) * 3, g_shown.begin() + start * 3);
}

// Runs the player against an off-screen block and saves that block after each frame. The header is
// read here first, because the block's size comes from it.
int run_fli(const std::vector<std::string>& arguments)
{
    std::vector<std::string> positional;
    long frames = -1;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // A closing --frames without a value falls through to the positional arguments, and the
        // count test below answers with the usage. frames stays -1 when the option is absent,
        // which the same test catches.
        if (arguments[i] == "--frames" && i + 1 < arguments.size()) {
            const std::string& text = arguments[++i];
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frames);
            if (error != std::errc() || end != text.data() + text.size() || frames < 1)
                return command_error("--frames takes a positive number, not \"" + text + "\"");
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (positional.size() != 2 || frames < 1)
        return command_error("usage: kestle-lib fli INPUT OUTDIR --frames N");
    const std::string name = resolve_input(positional[0]);
    std::vector<uint8_t> header = first_bytes(name, 12);
    // Header numbers are little-endian: the magic at byte 4, the width at 8, the height at 10.
    // Bytes 0x40 0x01 make 0x0140, or 320.
    const int magic = header[4] | header[5] << 8;
    if (magic != FLI_MAGIC && magic != FLC_MAGIC)
        return command_error(positional[0] + " is not an FLI or FLC animation");
    const int width = header[8] | header[9] << 8;
    const int height = header[10] | header[11] << 8;
    // new_block is given 16-bit signed sizes, so larger values must stop here or the casts would
    // change them. A header cut off after the magic reads as 0 x 0 and stops here as well.
    if (width < 1 || height < 1 || width > INT16_MAX || height > INT16_MAX)
        return command_error(positional[0] + " has frames of " + std::to_string(width) + " x " + std::to_string(height));

    BlockPtr screen(new_block(static_cast<int16_t>(width), static_cast<int16_t>(height)));
    if (!screen)
        return command_error("no memory for the frames");
    // Target and hook are set before the player opens the file, so that drawing and palette
    // changes reach screen and g_shown from the start.
    set_draw_target(screen.get());
    set_palette_hook(show_palette);
    if (open_fli(name.c_str()) != FLI_OK)
        return command_error(positional[0] + " cannot be opened as an animation");
    std::filesystem::create_directories(positional[1]);
    for (long frame = 1; frame <= frames; ++frame) {
        const int result = next_fli_frame();
        // A ring frame counts as a drawn frame and is saved like the others.
        if (result != FLI_OK && result != FLI_RING_FRAME) {
            close_fli();
            return command_error("frame " + std::to_string(frame) + " of " + positional[0] + " cannot be decoded");
        }
        char file_name[32];
        // Pads to four digits but cuts nothing above 9999: frame 10000 becomes frame10000.png. The
        // longest long still fits the 32 characters.
        std::snprintf(file_name, sizeof file_name, "frame%04ld.png", frame);
        // Saved before the next frame is drawn, as that one goes into the same block.
        write_picture_png((std::filesystem::path(positional[1]) / file_name).string(), width, height,
                          {screen->pixels(), static_cast<size_t>(width) * static_cast<size_t>(height)}, g_shown);
    }
    close_fli();
    return 0;
}

LibCommandRegistration decode{{"decode", "decode INPUT OUT.png",
                               "decodes a GIF (or .lzw), PCX or CEL picture, INPUT a file or LIB:MEMBER, into an"
                               " indexed PNG with the reader's 6-bit palette widened as value x 4",
                               run_decode}};
LibCommandRegistration fli{{"fli", "fli INPUT OUTDIR --frames N",
                            "writes the first N frames the FLI/FLC player draws as OUTDIR/frame0001.png, ... with"
                            " the palette on show at each frame",
                            run_fli}};

}  // namespace

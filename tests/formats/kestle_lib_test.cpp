// kestle-lib as its users run it: the program in KESTLE_BIN, checked against the show's readers and
// against other programs' decoders (ImageMagick, giflib, ffmpeg) where those are installed.
#include "formats/library.h"
#include "tests/formats/gif_fixture.h"
#include "tests/support/formats_support.h"
#include "tools/writers/cel_writer.h"
#include "tools/writers/fli_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <sys/wait.h>

namespace {

// status is the program's exit code, or -1 when the command did not end by exiting; out and err
// hold everything it wrote to the two streams.
struct ToolResult {
    int status;
    std::string out;
    std::string err;
};

// Between single quotes the shell takes blanks, dollar signs and backslashes literally. The text
// must hold no single quote itself, since that would end the quoting.
std::string shell_quoted(const std::string& text) { return "'" + text + "'"; }

bool have_program(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

std::string text_of(const std::string& path)
{
    std::vector<uint8_t> bytes = read_whole_file(path);
    return {bytes.begin(), bytes.end()};
}

struct IndexedPng {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;  // 256 x RGB
};

// Reads through libpng's simplified interface, which needs a zeroed png_image with its version set
// before the first call. A failed read returns an IndexedPng without pixels, so callers notice it
// when they compare sizes.
IndexedPng read_png(const std::string& path)
{
    IndexedPng result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return result;
    // Has to be set before the two size macros are used, because they compute from it. With a
    // colour-mapped format the pixel buffer takes one byte per pixel, the index, and the colours
    // go to a separate map.
    image.format = PNG_FORMAT_RGB_COLORMAP;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    result.pixels.resize(PNG_IMAGE_SIZE(image));
    result.palette.resize(PNG_IMAGE_COLORMAP_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result.pixels.data(), 0, result.palette.data()))
        return {};
    // A file may carry fewer than 256 colours; the padding with black lets a test look up any byte
    // value as an index without leaving the vector.
    result.palette.resize(768, 0);
    return result;
}

// Runs the built program as a separate process and checks its exit code, its output and the files
// it writes. Some results are also read in this process through the library functions, so one test
// can cover both the writing and the reading side. All files live in the scratch folder.
class KestleLibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder named by KESTLE_BIN goes before the path compiled in as KESTLE_LIB_TOOL.
        // Without the program the test is skipped rather than failed, and a skip in SetUp keeps
        // the test body from running.
        const char* bin = std::getenv("KESTLE_BIN");
        tool = bin ? std::string(bin) + "/kestle-lib" : KESTLE_LIB_TOOL;
        if (!std::filesystem::exists(tool))
            GTEST_SKIP() << "kestle-lib is not built in " << tool;
    }
    // A library opened by a test stays selected for the whole process, so it is closed here even
    // when an assertion has ended the test early.
    void TearDown() override { close_library_file(); }

    // The arguments go into the shell command as they stand, so callers must quote each path
    // themselves with shell_quoted. Both output files are overwritten by the next run, which is
    // why their text is copied into the result straight away.
    ToolResult run(const std::string& arguments)
    {
        std::string out = scratch.file("stdout.txt"), err = scratch.file("stderr.txt");
        int status = std::system((shell_quoted(tool) + " " + arguments + " >" + shell_quoted(out) + " 2>" + shell_quoted(err)).c_str());
        // std::system returns a wait status and not the exit code; WEXITSTATUS has a meaning only
        // when WIFEXITED holds.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text_of(out), text_of(err)};
    }

    // Per-pixel RGB of any picture as ImageMagick reads it.
    std::vector<uint8_t> magick_rgb(const std::string& path)
    {
        std::string rgb = scratch.file("magick.rgb");
        // An EXPECT and not an ASSERT, because ASSERT macros return without a value and cannot
        // stand in a function that returns a vector.
        EXPECT_EQ(std::system(("convert " + shell_quoted(path) + " rgb:" + shell_quoted(rgb)).c_str()), 0);
        return read_whole_file(rgb);
    }

    ScratchDir scratch;
    std::string tool;
};

TEST_F(KestleLibTest, PackedLibrariesListExtractAndReadInTheShow)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files{
        {"Title.GIF", {1, 2, 3, 4}}, {"empty.dat", {}}, {"seagull.spr", std::vector<uint8_t>(5000, 9)}};
    std::string paths;
    for (const auto& [name, bytes] : files)
        paths += " " + shell_quoted(scratch.write(name, bytes));
    std::string library = scratch.file("kestle.000");
    for (const std::string& options : {std::string(""), std::string("--seed -123456"), std::string("--password KEY --seed 7")}) {
        ToolResult pack = run("pack " + shell_quoted(library) + paths + " " + options);
        ASSERT_EQ(pack.status, 0) << options << ": " << pack.err;
        ToolResult list = run("list " + shell_quoted(library));
        EXPECT_EQ(list.status, 0);
        // The second column is the offset of the member's data. The library header takes 21 bytes
        // and each entry header 19, so the data start at 21 + 19 = 40, 40 + 4 + 19 = 63 and 63 + 0
        // + 19 = 82. The listing is the same for each set of options: neither seed nor password
        // moves anything, and listing needs no password.
        EXPECT_EQ(list.out, "TITLE.GIF            40          4\n"
                            "EMPTY.DAT            63          0\n"
                            "SEAGULL.SPR          82       5000\n")
            << options;
        // With a password set, extract without one must fail, so the loop goes on before the
        // extraction checks below. The lower-case "key" opens a library packed with "KEY".
        if (!options.empty() && options.find("KEY") != std::string::npos) {
            ToolResult refused = run("extract " + shell_quoted(library) + " seagull.spr " + shell_quoted(scratch.file("out")));
            EXPECT_NE(refused.status, 0);
            EXPECT_EQ(refused.err, "kestle-lib: the password of " + library + " does not open it\n");
            open_library_file(library.c_str());
            EXPECT_TRUE(library_password_ok("key"));
            EXPECT_FALSE(library_password_ok(""));
            continue;
        }
        for (const auto& [name, bytes] : files) {
            std::string out = scratch.file("extracted");
            ASSERT_EQ(run("extract " + shell_quoted(library) + " " + name + " " + shell_quoted(out)).status, 0) << name;
            EXPECT_EQ(read_whole_file(out), bytes) << name;
        }
        open_library_file(library.c_str());
        DataFile member = open_data_file("seagull.spr");
        EXPECT_EQ(member.read_rest(), files[2].second) << options;
    }
}

TEST_F(KestleLibTest, FailuresAreOneLineOnStandardError)
{
    // Three bytes are enough to get past the check of the picture's kind but not to decode it, so
    // this file gives "cannot be decoded" where notes.txt gives "is not a GIF, PCX or CEL
    // picture".
    std::string gif = scratch.write("a.gif", std::vector<uint8_t>{'G', 'I', 'F'});
    std::string text = scratch.write("notes.txt", std::vector<uint8_t>{'h', 'i', '!', '!'});
    std::string long_name = scratch.write("much_too_long.name", std::vector<uint8_t>{1});
    std::string other_dir = scratch.path() / "other";
    std::filesystem::create_directories(other_dir);
    // Differs from a.gif only in folder and case. Members are stored by upper-cased file name
    // alone, so both would become A.GIF in one library.
    std::string same_name = other_dir + "/A.GIF";
    std::filesystem::copy_file(gif, same_name);
    std::string library = scratch.file("lib.000");
    ASSERT_EQ(run("pack " + shell_quoted(library) + " " + shell_quoted(gif)).status, 0);
    struct Case {
        std::string arguments;
        std::string message;
    };
    // Some cases sit just past a limit: the password has 16 characters where 15 are allowed, and
    // 99999999999 does not fit in 32 bits. The last two also show an order of checks: notes.txt is
    // no animation, yet a missing or zero --frames is what gets reported, so the arguments are
    // judged before the file. A path followed by a colon and a name means a member of that
    // library.
    const Case cases[] = {
        {"frob", "unknown command \"frob\""},
        {"pack " + shell_quoted(scratch.file("x.lib")) + " " + shell_quoted(long_name), "is not 1 to 12 characters long"},
        {"pack " + shell_quoted(scratch.file("x.lib")) + " " + shell_quoted(gif) + " " + shell_quoted(same_name), "two files are named A.GIF"},
        {"pack " + shell_quoted(scratch.file("x.lib")) + " " + shell_quoted(scratch.file("nothing")), "no such file"},
        {"pack " + shell_quoted(scratch.file("x.lib")) + " --seed twelve", "--seed takes a 32-bit integer"},
        {"pack " + shell_quoted(scratch.file("x.lib")) + " --seed 99999999999", "--seed takes a 32-bit integer"},
        {"pack " + shell_quoted(scratch.file("x.lib")) + " --password key", "a password is upper case"},
        {"pack " + shell_quoted(scratch.file("x.lib")) + " --password ABCDEFGHIJKLMNOP", "at most 15 characters"},
        {"pack", "pack needs an output file"},
        {"list " + shell_quoted(scratch.file("none.lib")), "no such library file"},
        {"list", "usage: kestle-lib list LIB"},
        {"extract " + shell_quoted(library) + " b.gif " + shell_quoted(scratch.file("o")), "no member b.gif in"},
        {"decode " + shell_quoted(text) + " " + shell_quoted(scratch.file("o.png")), "is not a GIF, PCX or CEL picture"},
        {"decode " + shell_quoted(gif) + " " + shell_quoted(scratch.file("o.png")), "cannot be decoded"},
        {"decode " + shell_quoted(library + ":A.GIF") + " " + shell_quoted(scratch.file("o.png")), "cannot be decoded"},
        {"decode " + shell_quoted(scratch.file("none.gif")) + " " + shell_quoted(scratch.file("o.png")), "no such file"},
        {"fli " + shell_quoted(text) + " " + shell_quoted(scratch.file("frames")) + " --frames 2", "is not an FLI or FLC animation"},
        {"fli " + shell_quoted(text) + " " + shell_quoted(scratch.file("frames")), "usage: kestle-lib fli"},
        {"fli " + shell_quoted(text) + " " + shell_quoted(scratch.file("frames")) + " --frames 0", "--frames takes a positive number"},
    };
    for (const Case& c : cases) {
        ToolResult result = run(c.arguments);
        EXPECT_NE(result.status, 0) << c.arguments;
        EXPECT_EQ(result.out, "") << c.arguments;
        EXPECT_TRUE(result.err.starts_with("kestle-lib: ")) << c.arguments << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.arguments << ": " << result.err;
        // Exactly one line break rules out a usage text or a second message after the first.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.arguments << ": " << result.err;
    }
    for (const char* command : {"--help", "pack --help", "list --help", "extract --help", "decode --help", "fli --help"}) {
        ToolResult help = run(command);
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_NE(help.out.find("kestle-lib"), std::string::npos) << command;
    }
}

TEST_F(KestleLibTest, DecodesPicturesOfOtherProgramsToTheColoursTheyRead)
{
    if (!have_program("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    struct Case {
        const char* file;
        const char* magick_arguments;
    };
    // The -colors limits keep each picture within 256 colours, so it can be stored with one-byte
    // indices. The second GIF is interlaced, which puts its rows in the file out of their natural
    // order.
    const Case cases[] = {
        {"plasma.gif", "-size 96x60 plasma:fractal -seed 4 +dither -colors 200"},
        {"gradient.gif", "-size 64x48 gradient:red-blue -interlace GIF +dither -colors 100"},
        {"plasma.pcx", "-size 96x60 plasma:fractal +dither -colors 180"},
        {"ramp.pcx", "-size 40x30 gradient:black-yellow +dither -colors 64"},
    };
    for (const Case& c : cases) {
        std::string source = scratch.file(c.file);
        ASSERT_EQ(std::system(("convert -seed 7 " + std::string(c.magick_arguments) + " " + shell_quoted(source)).c_str()), 0);
        std::string png = scratch.file("out.png");
        ToolResult decode = run("decode " + shell_quoted(source) + " " + shell_quoted(png));
        ASSERT_EQ(decode.status, 0) << c.file << ": " << decode.err;
        IndexedPng ours = read_png(png);
        std::vector<uint8_t> theirs = magick_rgb(source);
        // Also stops the test when read_png has failed: ours would then have no pixels while
        // ImageMagick's data is not empty.
        ASSERT_EQ(theirs.size(), ours.pixels.size() * 3) << c.file;
        for (size_t i = 0; i < ours.pixels.size(); ++i) {
            for (size_t k = 0; k < 3; ++k) {
                // The PNG holds six-bit components multiplied by 4, so the low two bits must be
                // zero. The comparison is made on six bits: where ImageMagick reads 255, ours is
                // 252, and both give 63.
                uint8_t component = ours.palette[ours.pixels[i] * 3u + k];
                ASSERT_EQ(component % 4, 0) << c.file;
                ASSERT_EQ(component / 4, theirs[i * 3 + k] >> 2) << c.file << " pixel " << i;
            }
        }
        if (std::string(c.file).ends_with(".gif")) {
            // The indices themselves, as giflib reads them.
            int error = 0;
            GifFileType* gif = DGifOpenFileName(source.c_str(), &error);
            ASSERT_TRUE(gif && DGifSlurp(gif) == GIF_OK);
            // Copied, like the interlace flag, before DGifCloseFile, which frees the saved images.
            std::vector<uint8_t> raster(gif->SavedImages[0].RasterBits, gif->SavedImages[0].RasterBits + ours.pixels.size());
            bool interlaced = gif->SavedImages[0].ImageDesc.Interlace;
            DGifCloseFile(gif, &error);
            if (!interlaced) {  // giflib keeps interlaced rows in file order
                EXPECT_EQ(ours.pixels, raster) << c.file;
            }
        }
    }
}

TEST_F(KestleLibTest, DecodesCelPicturesAndLibraryMembersExactly)
{
    std::vector<uint8_t> pixels(50 * 20);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7 / 3);
    std::array<uint8_t, 768> palette;
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<uint8_t>(i % 64);
    std::string cel = scratch.write("lands2.cel", encode_cel(50, 20, pixels, palette));
    std::string library = scratch.file("kestle.002");
    ASSERT_EQ(run("pack " + shell_quoted(library) + " " + shell_quoted(cel)).status, 0);
    // The same picture is decoded as a file and as a library member, and the member is asked for
    // with its name in mixed case. Here the indices and all 768 palette components must match
    // exactly, not just the colours seen.
    for (const std::string& input : {cel, library + ":LANDS2.cel"}) {
        std::string png = scratch.file("cel.png");
        ToolResult decode = run("decode " + shell_quoted(input) + " " + shell_quoted(png));
        ASSERT_EQ(decode.status, 0) << decode.err;
        IndexedPng ours = read_png(png);
        EXPECT_EQ(ours.width, 50);
        EXPECT_EQ(ours.height, 20);
        EXPECT_EQ(ours.pixels, pixels);
        for (size_t i = 0; i < 768; ++i)
            ASSERT_EQ(ours.palette[i], palette[i] * 4);
    }
}

TEST_F(KestleLibTest, AnimationFramesMatchFfmpeg)
{
    if (!have_program("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    const int width = 64, height = 40, count = 5;
    for (FliFormat format : {FliFormat::fli, FliFormat::flc}) {
        FliAnimation animation{.format = format, .width = width, .height = height, .delay_ms = 50};
        for (int f = 0; f < count; ++f) {
            FliFrame frame;
            frame.pixels.resize(width * height);
            // Draws a stripe 8 pixels wide over a background that is the same in each frame. The
            // stripe covers the columns where x + 5f lies between 24 and 31, so it moves left by
            // 5: columns 24 to 31 in frame 0, 19 to 26 in frame 1. Its colour is 200 + f, while
            // the background stays below 60.
            for (int i = 0; i < width * height; ++i)
                frame.pixels[static_cast<size_t>(i)] =
                    static_cast<uint8_t>((i % width + f * 5) / 8 == 3 ? 200 + f : (i / width + i % 13) % 60);
            // Only components above 600 depend on the frame, and 600 is the first component of
            // colour 200. The palette therefore changes from frame to frame among the stripe's
            // colours, and the remainder by 64 keeps it within six bits.
            for (size_t i = 0; i < 768; ++i)
                frame.palette[i] = static_cast<uint8_t>((i * 5 + (i > 600 ? static_cast<size_t>(f) : 0)) % 64);
            animation.frames.push_back(frame);
        }
        std::string file = scratch.write(format == FliFormat::fli ? "tavrik.fli" : "tavrik.flc", encode_fli(animation));
        std::string frames = scratch.file("frames");
        // Both formats use the same folder, so frames left by the first could otherwise pass for
        // frames the second run failed to write.
        std::filesystem::remove_all(frames);
        // Asks for one frame more than the animation holds, 6 instead of 5, so the program must
        // also produce a picture after the last stored frame.
        ToolResult fli = run("fli " + shell_quoted(file) + " " + shell_quoted(frames) + " --frames " + std::to_string(count + 1));
        ASSERT_EQ(fli.status, 0) << fli.err;
        std::string raw = scratch.file("ffmpeg.rgb");
        ASSERT_EQ(std::system(("ffmpeg -v error -y -i " + shell_quoted(file) + " -f rawvideo -pix_fmt rgb24 " + shell_quoted(raw)).c_str()), 0);
        std::vector<uint8_t> theirs = read_whole_file(raw);
        const size_t frame_bytes = width * height * 3;
        ASSERT_GE(theirs.size(), frame_bytes * count);
        // The sixth frame is compared only if ffmpeg wrote one as well; the second condition keeps
        // the index inside its output, where a frame takes 64 * 40 * 3 = 7680 bytes.
        for (int f = 0; f < count + 1 && (f + 1) * frame_bytes <= theirs.size(); ++f) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame%04d.png", f + 1);
            IndexedPng ours = read_png(frames + name);
            // A frame file that is missing or unreadable comes back from read_png without pixels
            // and fails here, before the loop could pass over nothing.
            ASSERT_EQ(ours.pixels.size(), static_cast<size_t>(width * height)) << name;
            for (size_t i = 0; i < ours.pixels.size(); ++i)
                for (size_t k = 0; k < 3; ++k)
                    ASSERT_EQ(ours.palette[ours.pixels[i] * 3u + k] / 4, theirs[f * frame_bytes + i * 3 + k] >> 2)
                        << name << " pixel " << i;
        }
    }
}

}  // namespace

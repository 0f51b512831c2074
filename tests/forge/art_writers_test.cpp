// The forge's format writers, read back by independent decoders and by the show's own readers.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <filesystem>
#include <fstream>

#include "engine3d/objects.h"
#include "engine3d/scene.h"
#include "formats/gif.h"
#include "formats/library.h"
#include "formats/pictures.h"
#include "formats/tables.h"
#include "toolkit/map.h"
#include "toolkit/sprites.h"
#include "tools/writers/cmp_writer.h"
#include "tools/writers/gif_writer.h"
#include "tools/writers/palette_writer.h"
#include "tools/writers/raw_writer.h"
#include "tools/writers/sprite_writer.h"
#include "tools/writers/tds_writer.h"
#include "tools/writers/texcoord_writer.h"
#include "tools/writers/vmp_writer.h"

namespace {

struct GifDecoded {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> colours;
};

// giflib's decoder, reading from memory.
GifDecoded decode_with_giflib(const std::vector<uint8_t>& file)
{
    // Borrows the caller's bytes and keeps the read position between calls. It may live on the
    // stack because the decoder is closed before the function returns.
    struct Source {
        const std::vector<uint8_t>* bytes;
        size_t position;
    } source{&file, 0};
    auto read = [](GifFileType* gif, GifByteType* into, int length) -> int {
        auto* s = static_cast<Source*>(gif->UserData);
        // Cut to what is left, so a truncated file gives giflib a short count instead of a read
        // past the end of the vector.
        size_t n = std::min<size_t>(static_cast<size_t>(length), s->bytes->size() - s->position);
        std::memcpy(into, s->bytes->data() + s->position, n);
        s->position += n;
        return static_cast<int>(n);
    };
    int error = 0;
    GifFileType* gif = DGifOpen(&source, read, &error);
    // An ASSERT needs a void function, so the failure is recorded here and an empty result is
    // returned, which the callers' comparisons then reject too.
    EXPECT_NE(gif, nullptr);
    GifDecoded out;
    if (!gif)
        return out;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    if (gif->ImageCount > 0) {
        const SavedImage& image = gif->SavedImages[0];
        out.width = image.ImageDesc.Width;
        out.height = image.ImageDesc.Height;
        out.pixels.assign(image.RasterBits, image.RasterBits + out.width * out.height);
        // giflib puts interlaced rows back in natural order itself.
    }
    // Null if the file has no global colour table; colours then stays empty. ColorCount is a power
    // of two, so it may exceed the number of colours written.
    if (gif->SColorMap)
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            out.colours.push_back(gif->SColorMap->Colors[i].Red);
            out.colours.push_back(gif->SColorMap->Colors[i].Green);
            out.colours.push_back(gif->SColorMap->Colors[i].Blue);
        }
    DGifCloseFile(gif, &error);
    return out;
}

// A fixed seed gives the same pixels each time. A new colour is drawn at every run-th pixel and
// copied in between: with run 3, pixels 0, 3, 6 and so on are drawn. Index 0 draws whatever the
// run, so pixels[i - 1] is not read before the start. Runs ignore row ends; colours and run must
// be above 0.
std::vector<uint8_t> random_pixels(size_t count, int colours, unsigned seed, int run = 1)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels(count);
    for (size_t i = 0; i < count; ++i)
        pixels[i] = i % run == 0 ? static_cast<uint8_t>(random() % colours) : pixels[i - 1];
    return pixels;
}

struct GifCase {
    const char* what;
    int width, height, colours, run;
    bool interlaced;
};

// Table sizes of 2, 16 and 256 entries exercise the minimum code sizes 2, 4 and 8; noise fills the code
// table again and again (clear codes at 4096), long runs grow codes to 12 bits quickly.
const GifCase gif_cases[] = {
    {"one pixel", 1, 1, 2, 1, false},
    {"two colours", 13, 7, 2, 1, false},
    {"sixteen colours, odd width", 37, 29, 16, 3, false},
    {"noisy full table", 320, 200, 256, 1, false},
    {"long runs", 1024, 64, 256, 300, false},
    {"single colour picture", 256, 256, 1, 1 << 20, false},
    {"interlaced", 17, 23, 256, 2, true},
};

TEST(GifWriter, GiflibDecodesEveryCaseToTheSamePixelsAndColours)
{
    for (const GifCase& c : gif_cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> pixels = random_pixels(static_cast<size_t>(c.width) * c.height, c.colours, 7, c.run);
        std::vector<uint8_t> colours(static_cast<size_t>(c.colours) * 3);
        for (size_t i = 0; i < colours.size(); ++i)
            colours[i] = static_cast<uint8_t>(i * 7 + 1);
        std::vector<uint8_t> file = encode_gif(c.width, c.height, pixels, colours, {c.interlaced});
        GifDecoded decoded = decode_with_giflib(file);
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
        EXPECT_EQ(decoded.pixels, pixels);
        // GIF colour tables hold a power of two entries, at least 2, so the one-colour case comes
        // back longer than its 3 bytes. Checked first because the comparison below reads that many
        // bytes from the decoded table.
        ASSERT_GE(decoded.colours.size(), colours.size());
        EXPECT_TRUE(std::equal(colours.begin(), colours.end(), decoded.colours.begin()));
    }
}

// A plain file in a scratch folder, for the show's readers (which open plain files with no library).
class PlainFile {
public:
    // Closes any open library, and leaves it closed, so that the readers go to the disk. The
    // process id keeps test programs running side by side apart; two files alive at once in one
    // program need different names.
    PlainFile(const std::string& name, const std::vector<uint8_t>& bytes)
        : path_(std::filesystem::temp_directory_path() / ("kestle-writer-" + std::to_string(getpid()) + "-" + name))
    {
        close_library_file();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a reader opens the file.
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~PlainFile() { std::filesystem::remove(path_); }
    const char* name() const { return path_.c_str(); }

private:
    std::filesystem::path path_;
};

TEST(GifWriter, TheShowsReaderLoadsEveryCase)
{
    for (const GifCase& c : gif_cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> pixels = random_pixels(static_cast<size_t>(c.width) * c.height, c.colours, 11, c.run);
        std::vector<uint8_t> colours(static_cast<size_t>(c.colours) * 3);
        for (size_t i = 0; i < colours.size(); ++i)
            colours[i] = static_cast<uint8_t>(255 - i);
        PlainFile file("case.gif", encode_gif(c.width, c.height, pixels, colours, {c.interlaced}));
        Palette palette{};
        BlockPtr block(load_gif(file.name(), palette));
        ASSERT_TRUE(block);
        ASSERT_EQ(block->width, c.width);
        ASSERT_EQ(block->height, c.height);
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), block->pixels()));
        // The reader keeps six bits a component: 255 >> 2 is 63. Only the entries that were
        // written are compared.
        for (size_t i = 0; i < colours.size(); ++i)
            ASSERT_EQ(palette[i], colours[i] >> 2) << i;
    }
}

TEST(GifWriter, WidensSixBitPalettesSoThatTheReadersShiftRestoresThem)
{
    Palette palette{};
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<uint8_t>(i % 64);
    // The blue of entry 21, otherwise 65 % 64 = 1, is set to the brightest six-bit value for the
    // check at the end.
    palette[3 * 21 + 2] = 63;
    std::vector<uint8_t> pixels(16 * 16);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i);
    GifDecoded decoded = decode_with_giflib(encode_gif(16, 16, pixels, palette));
    ASSERT_EQ(decoded.colours.size(), 768u);
    for (size_t i = 0; i < 768; ++i)
        ASSERT_EQ(decoded.colours[i] >> 2, palette[i]) << i;
    // A plain shift would give 63 << 2 = 252, which also passes the loop above, so only this line
    // shows that the low bits are filled.
    EXPECT_EQ(decoded.colours[3 * 21 + 2], 255);  // 63 becomes full brightness
}

TEST(GifWriter, RefusesWhatItCannotStore)
{
    std::vector<uint8_t> pixels = {0, 1, 2, 3};
    // Two entries. The 12-byte tables below hold four, enough for index 3, so there only the
    // dimensions are at fault.
    std::vector<uint8_t> two_colours(6, 0);
    EXPECT_THROW(encode_gif(2, 2, pixels, two_colours), std::invalid_argument);  // index 2 outside the table
    EXPECT_THROW(encode_gif(3, 2, pixels, std::vector<uint8_t>(12, 0)), std::invalid_argument);  // too few pixels
    EXPECT_THROW(encode_gif(0, 2, pixels, std::vector<uint8_t>(12, 0)), std::invalid_argument);
}

// Draws a run-length picture as the trails scene does: runs of colour 0 skip, others fill.
std::vector<uint8_t> draw_runs(const std::vector<uint8_t>& file, std::vector<uint8_t> under)
{
    // The size counts its own four bytes; after it come three-byte runs, a length with its low
    // byte first and then a colour.
    int32_t size;
    std::memcpy(&size, file.data(), 4);
    size_t position = 0;
    for (size_t run = 0; run < static_cast<size_t>(size - 4) / 3; ++run) {
        const uint8_t* r = &file[4 + run * 3];
        // Bytes 0x10 and 0x27 give 16 + 39 * 256 = 10,000.
        size_t length = r[0] | (r[1] << 8);
        if (r[2] != 0)
            std::fill_n(under.begin() + static_cast<ptrdiff_t>(position), length, r[2]);
        position += length;
    }
    // Skipped runs advance the position too, so the lengths must add up to the whole picture.
    EXPECT_EQ(position, under.size());
    return under;
}

TEST(RunLengthWriter, RunsRebuildThePictureOverAnyBackgroundAndSplitBeyond65535)
{
    // The block drawn below is 120 x 120 in colours 29 to 31, and its neighbours along a row
    // differ, so each run in it is one pixel long.
    std::vector<uint8_t> picture(320 * 200, 0);
    for (int y = 40; y < 160; ++y)
        for (int x = 100; x < 220; ++x)
            picture[y * 320 + x] = static_cast<uint8_t>(31 - (x + y) % 3);
    std::vector<uint8_t> file = encode_run_length_picture(picture);
    int32_t size;
    std::memcpy(&size, file.data(), 4);
    EXPECT_EQ(static_cast<size_t>(size), file.size());

    // 77 is not a colour of the picture, so a skipped pixel can't be mistaken for a drawn one.
    std::vector<uint8_t> background(picture.size(), 77);
    std::vector<uint8_t> drawn = draw_runs(file, background);
    for (size_t i = 0; i < picture.size(); ++i)
        ASSERT_EQ(drawn[i], picture[i] ? picture[i] : 77) << i;

    std::vector<uint8_t> flat(70000, 5);
    std::vector<uint8_t> long_file = encode_run_length_picture(flat);
    EXPECT_EQ(long_file.size(), 4u + 2 * 3);  // 65535 + 4465
    EXPECT_EQ(draw_runs(long_file, std::vector<uint8_t>(70000, 0)), flat);
}

TEST(SpriteWriter, NumbersStartAtOneUpToVersionThreeAndAtZeroAfter)
{
    Palette palette{};
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<uint8_t>(i * 5 % 64);
    SpriteImage small{3, 2, {1, 2, 3, 4, 5, 6}}, wide{5, 1, {9, 8, 7, 6, 5}};
    // The empty slot takes up a number but has no picture, so the one after it must not move down.
    std::vector<std::optional<SpriteImage>> sprites = {small, std::nullopt, wide};
    for (uint16_t version : {uint16_t{2}, uint16_t{5}}) {
        SCOPED_TRACE(version);
        PlainFile file("sprites.spr", encode_sprite_file(version, palette, sprites));
        std::array<Block*, 8> table{};
        Palette loaded{};
        ASSERT_EQ(load_sprites(loaded, file.name(), table, 0, 7), 0);
        EXPECT_EQ(loaded, palette);
        int first = first_sprite_number(version);
        for (int n = 0; n < 8; ++n) {
            // Version 2 puts small at 1 and wide at 3, version 5 puts them at 0 and 2. The other
            // slots must still be null.
            const SpriteImage* expected = n == first ? &small : n == first + 2 ? &wide : nullptr;
            if (!expected) {
                EXPECT_EQ(table[n], nullptr) << n;
                continue;
            }
            ASSERT_NE(table[n], nullptr) << n;
            EXPECT_EQ(table[n]->width, expected->width);
            EXPECT_EQ(table[n]->height, expected->height);
            EXPECT_TRUE(std::equal(expected->pixels.begin(), expected->pixels.end(), table[n]->pixels()));
        }
        // The loaded blocks are held by raw pointers in the table, so they are released before the
        // next version fills a new one.
        free_sprites(table, 0, 7);
    }
}

TEST(TileMapWriter, MapsLoadWithTheirTilesTypesAndObjects)
{
    TileMap map;
    map.width = 4;
    map.height = 3;
    for (int i = 0; i < 12; ++i)
        map.tiles.push_back(static_cast<uint16_t>(i * 1000 + 7));
    for (int i = 0; i < 256; ++i)
        map.tile_types[i] = static_cast<uint16_t>(i ^ 0x5A5A);
    map.objects = {{1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14}};
    PlainFile file("map.vmp", encode_tile_map(map));
    std::array<uint8_t, MAP_TILE_TYPE_BYTES> types{};
    std::array<uint8_t, 14> objects{};
    uint16_t* tiles = load_map(0, file.name(), types, objects);
    ASSERT_NE(tiles, nullptr);
    EXPECT_TRUE(std::equal(map.tiles.begin(), map.tiles.end(), tiles));
    // Entry 1 is at bytes 2 and 3, low byte first: 1 ^ 0x5A5A = 0x5A5B is stored as 0x5B, 0x5A.
    EXPECT_EQ(types[2] | (types[3] << 8), 1 ^ 0x5A5A);
    // Objects take seven bytes each, so byte 7 begins the second.
    EXPECT_EQ(objects[7], 8);
    // The lookups turn pixels into tiles by this size, so it is set first: 40 / 32 = 1 and 70 / 32
    // = 2 lead to index 9, value 9,007. An x of 128 is 4 * 32, the first pixel past the map's
    // right edge.
    set_map_tile_size(0, 32, 32);
    EXPECT_EQ(get_map_tile(0, 40, 70), map.tiles[2 * 4 + 1]);  // column 1, row 2
    EXPECT_EQ(get_map_tile(0, 128, 0), -1);
    free_map(tiles);
}

TEST(TableWriters, PaletteFilesRawTablesAndFaceCoordinatesReadBackUnchanged)
{
    Palette palette{};
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<uint8_t>((i * 7) % 64);
    {
        PlainFile file("grey.pal", encode_palette_file(palette));
        Palette loaded{};
        load_palette_file(file.name(), loaded);
        EXPECT_EQ(loaded, palette);
    }
    Palette too_bright = palette;
    too_bright[5] = 64;
    EXPECT_THROW(encode_palette_file(too_bright), std::invalid_argument);

    std::vector<uint8_t> table(65 * 256);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>(i * 31);
    {
        PlainFile file("shade.dat", encode_raw_table(table, 65));
        auto loaded = load_raw_member(file.name(), 16640);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(*loaded, table);
    }
    // The table has 65 * 256 = 16,640 bytes, while 64 rows would be 16,384.
    EXPECT_THROW(encode_raw_table(table, 64), std::invalid_argument);

    // Three faces of a small scene, then their coordinates through the engine's loader.
    TdsScene scene;
    TdsMesh mesh;
    mesh.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}, {0, 0, 10}};
    mesh.faces = {{0, 1, 2}, {1, 3, 2}, {0, 4, 1}};
    scene.objects.push_back({"Plate", mesh});
    PlainFile scene_file("plate.3ds", write_tds(scene));
    std::vector<Vertex3D> vertices(16);
    load_3ds(scene_file.name(), vertices);
    ASSERT_EQ(scene3d().face_count, 3);
    // Negative values and values above 255 show that neither the sign nor the upper bits are lost.
    std::vector<TexcoordRecord> records = {{{1, 2, 3}, {4, 5, 6}}, {{-7, 8, 300}, {9, -10, 11}}, {{0, 0, 0}, {255, 256, 257}}};
    PlainFile coordinates("plate.txt", encode_face_texcoords(records));
    ASSERT_EQ(load_face_texcoords(coordinates.name(), 0), 1);
    for (size_t f = 0; f < records.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(face_texcoords()[f].u[k], records[f].u[k]);
            EXPECT_EQ(face_texcoords()[f].v[k], records[f].v[k]);
        }
    // The scene is shared by whatever calls scene3d(), so it is emptied for later tests.
    clear_scene();
}

}  // namespace

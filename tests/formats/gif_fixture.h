// GIF fixtures: a writer of GIF files whose LZW code stream is given code by code (so that tests can
// reach states an encoder never produces), and a giflib-encoded writer for real pictures.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gif_fixture {

inline void put_u16(std::vector<uint8_t>& out, int value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Packs codes least significant bit first, growing the code size exactly as a decoder does.
inline std::vector<uint8_t> pack_codes(int minimum_size, const std::vector<int>& codes)
{
    const int clear = 1 << minimum_size;
    int size = minimum_size + 1, next_free = clear + 2, limit = 1 << size;
    bool previous = false;
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    for (int code : codes) {
        bits |= static_cast<uint32_t>(code) << count;
        count += size;
        while (count >= 8) {
            bytes.push_back(static_cast<uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
        if (code == clear) {
            size = minimum_size + 1, next_free = clear + 2, limit = 1 << size, previous = false;
            continue;
        }
        if (previous && next_free < 4096 && ++next_free == limit && size < 12) {
            ++size;
            limit <<= 1;
        }
        previous = true;
    }
    if (count > 0)
        bytes.push_back(static_cast<uint8_t>(bits));
    return bytes;
}

// Splits data into sub-blocks of at most 255 bytes, with the zero-length terminator.
inline std::vector<uint8_t> sub_blocks(const std::vector<uint8_t>& data, bool terminate = true)
{
    std::vector<uint8_t> out;
    for (size_t at = 0; at < data.size(); at += 255) {
        size_t length = std::min<size_t>(255, data.size() - at);
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + length));
    }
    if (terminate)
        out.push_back(0);
    return out;
}

// A colour table of 2^bits entries whose entry i is (i, 255 - i, i * 3 mod 256) plus a shift.
inline std::vector<uint8_t> colour_table(int bits, int shift = 0)
{
    std::vector<uint8_t> table;
    for (int i = 0; i < (1 << bits); ++i) {
        table.push_back(static_cast<uint8_t>(i + shift));
        table.push_back(static_cast<uint8_t>(255 - i - shift));
        table.push_back(static_cast<uint8_t>(i * 3 + shift));
    }
    return table;
}

struct Picture {
    int width = 4;
    int height = 2;
    int global_bits = 2;              // global table of 2^bits entries; 0 = none
    int local_bits = 0;               // local table of 2^bits entries; 0 = none
    bool interlaced = false;
    std::vector<uint8_t> before_image;  // raw blocks (extensions) between the screen and the image
    int minimum_size = 2;
    std::vector<int> codes;           // the LZW code stream, clear and end codes included
    std::optional<std::vector<uint8_t>> image_data;  // replaces the sub-blocks made from codes
};

inline std::vector<uint8_t> build(const Picture& p)
{
    std::vector<uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
    put_u16(out, p.width);
    put_u16(out, p.height);
    out.push_back(static_cast<uint8_t>(p.global_bits ? 0x80 | (p.global_bits - 1) : 0));
    out.push_back(0);
    out.push_back(0);
    if (p.global_bits) {
        auto table = colour_table(p.global_bits);
        out.insert(out.end(), table.begin(), table.end());
    }
    out.insert(out.end(), p.before_image.begin(), p.before_image.end());
    out.push_back(',');
    put_u16(out, 0);
    put_u16(out, 0);
    put_u16(out, p.width);
    put_u16(out, p.height);
    out.push_back(static_cast<uint8_t>((p.local_bits ? 0x80 | (p.local_bits - 1) : 0) | (p.interlaced ? 0x40 : 0)));
    if (p.local_bits) {
        auto table = colour_table(p.local_bits, 7);
        out.insert(out.end(), table.begin(), table.end());
    }
    out.push_back(static_cast<uint8_t>(p.minimum_size));
    auto data = p.image_data ? *p.image_data : sub_blocks(pack_codes(p.minimum_size, p.codes));
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(';');
    return out;
}

// Codes that spell the pixels one literal each, framed by clear and end codes.
inline std::vector<int> literal_codes(int minimum_size, const std::vector<uint8_t>& pixels)
{
    std::vector<int> codes{1 << minimum_size};
    codes.insert(codes.end(), pixels.begin(), pixels.end());
    codes.push_back((1 << minimum_size) + 1);
    return codes;
}

// Encodes a picture with giflib; rows are given top to bottom and written in interlaced order when asked.
inline void write_with_giflib(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels,
                              const std::vector<uint8_t>& table_rgb, bool interlaced = false)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif)
        throw std::runtime_error("giflib cannot create " + path);
    int entries = static_cast<int>(table_rgb.size() / 3);
    ColorMapObject* map = GifMakeMapObject(entries, reinterpret_cast<const GifColorType*>(table_rgb.data()));
    int bits = GifBitSize(entries);
    EGifPutScreenDesc(gif, width, height, bits, 0, map);
    EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
    auto put_row = [&](int row) {
        EGifPutLine(gif, const_cast<GifPixelType*>(pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(width)),
                    width);
    };
    if (interlaced) {
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = start[pass]; row < height; row += step[pass])
                put_row(row);
    } else {
        for (int row = 0; row < height; ++row)
            put_row(row);
    }
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK)
        throw std::runtime_error("giflib cannot finish " + path);
}

}  // namespace gif_fixture

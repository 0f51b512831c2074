/*
 * Loads a module file whole into memory and tests whether the parts an S3M or MTM header describes
 * fit within the bytes read. The check picks the format by its signature, then adds up offsets and
 * sizes from the header and records; it decodes no music.
 */
#include "platform/module_file.h"

#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>

namespace {

// Little-endian, without a bounds check: the caller must first make sure that at + 1 lies inside
// b.
uint32_t read_u16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t read_u32(const std::vector<uint8_t>& b, size_t at) { return read_u16(b, at) | (read_u16(b, at + 2) << 16); }

bool is_s3m(const std::vector<uint8_t>& b) { return b.size() >= 0x30 && std::memcmp(&b[0x2C], "SCRM", 4) == 0; }
bool is_mtm(const std::vector<uint8_t>& b) { return b.size() >= 3 && std::memcmp(b.data(), "MTM", 3) == 0; }

// Every instrument, pattern and sample that the header points to (in 16-byte paragraphs) lies inside.
bool s3m_is_complete(const std::vector<uint8_t>& b)
{
    if (b.size() < 0x60)
        return false;
    size_t orders = read_u16(b, 0x20), instruments = read_u16(b, 0x22), patterns = read_u16(b, 0x24);
    // The order list takes one byte an order; the 2-byte pointers follow it, instruments first,
    // then patterns.
    size_t pointers = 0x60 + orders;
    if (pointers + 2 * (instruments + patterns) > b.size())
        return false;
    for (size_t i = 0; i < instruments; ++i) {
        size_t at = read_u16(b, pointers + 2 * i) * size_t{16};
        if (at == 0)
            continue;
        if (at + 0x50 > b.size())
            return false;
        bool sampled = b[at] == 1 && b[at + 0x1E] == 0;  // a sample, not packed
        // The paragraph number has 24 bits, its high byte stored apart from the low word: 0x01 and
        // 0x0002 give 0x10002, so byte offset 0x100020.
        size_t data = ((size_t{b[at + 0x0D]} << 16) | read_u16(b, at + 0x0E)) * 16;
        int flags = b[at + 0x1F];  // 2: stereo, 4: 16-bit
        // The stored length counts sample frames: 1000 of them in 16-bit stereo take 4000 bytes.
        size_t length = size_t{read_u32(b, at + 0x10)} * ((flags & 2) ? 2 : 1) * ((flags & 4) ? 2 : 1);
        if (sampled && length > 0 && data + length > b.size())
            return false;
    }
    for (size_t i = 0; i < patterns; ++i) {
        size_t at = read_u16(b, pointers + 2 * (instruments + i)) * size_t{16};
        // A pattern begins with its own 2-byte length, which is read only once those two bytes are
        // known to lie inside.
        if (at != 0 && (at + 2 > b.size() || at + read_u16(b, at) > b.size()))
            return false;
    }
    return true;
}

// Header, sample records, order list, tracks, track sequence, comment and sample data, in this order.
bool mtm_is_complete(const std::vector<uint8_t>& b)
{
    constexpr size_t HEADER = 66, SAMPLE_RECORD = 37, ORDERS = 128, TRACK = 192, SEQUENCE = 64;
    if (b.size() < HEADER)
        return false;
    // Byte 26 holds the last pattern's number, hence the one added.
    size_t tracks = read_u16(b, 24), patterns = b[26] + size_t{1}, comment = read_u16(b, 28), samples = b[30];
    if (HEADER + samples * SAMPLE_RECORD > b.size())
        return false;
    size_t sample_data = 0;
    for (size_t i = 0; i < samples; ++i)
        sample_data += read_u32(b, HEADER + i * SAMPLE_RECORD + 22);
    size_t needed = HEADER + samples * SAMPLE_RECORD + ORDERS + tracks * TRACK + patterns * SEQUENCE + comment + sample_data;
    return needed <= b.size();
}

}  // namespace

bool read_module_file(const char* file_name, std::vector<uint8_t>& bytes)
{
    std::ifstream file(file_name, std::ios::binary);
    if (!file)
        return false;
    try {
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return false;  // a folder, or a read error
    }
    return !file.bad();
}

bool module_file_is_complete(const std::vector<uint8_t>& bytes)
{
    if (is_s3m(bytes))
        return s3m_is_complete(bytes);
    if (is_mtm(bytes))
        return mtm_is_complete(bytes);
    return true;
}

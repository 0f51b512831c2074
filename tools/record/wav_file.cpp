/*
 * Samples go to disk as they arrive, behind a 44-byte header whose two size fields stay
 * provisional until the end. Opening writes that header for zero data bytes, writing samples or
 * silence advances a frame count, and closing turns the count into byte sizes and patches them in
 * place.
 */
#include "tools/record/wav_file.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr uint32_t HEADER_BYTES = 44;

void put16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* at, uint32_t value)
{
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
}

std::array<uint8_t, HEADER_BYTES> header(int channels, int rate, uint32_t data_bytes)
{
    std::array<uint8_t, HEADER_BYTES> h{};
    const uint32_t block = static_cast<uint32_t>(channels) * 2;
    std::copy_n("RIFF", 4, h.begin());
    put32(&h[4], 36 + data_bytes);
    std::copy_n("WAVEfmt ", 8, h.begin() + 8);
    put32(&h[16], 16);
    put16(&h[20], 1);  // PCM
    put16(&h[22], static_cast<uint32_t>(channels));
    put32(&h[24], static_cast<uint32_t>(rate));
    // Bytes per second: 44100 Hz stereo has a block of 4 bytes, which gives 176400.
    put32(&h[28], static_cast<uint32_t>(rate) * block);
    put16(&h[32], block);
    put16(&h[34], 16);
    std::copy_n("data", 4, h.begin() + 36);
    put32(&h[40], data_bytes);
    return h;
}

}  // namespace

bool WavFile::open(const std::string& path, int channels, int rate)
{
    // A file still open gets its sizes patched and its handle closed before the handle is
    // replaced.
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr)
        return false;
    channels_ = channels;
    frames_ = 0;
    auto h = header(channels, rate, 0);
    std::fwrite(h.data(), 1, h.size(), file_);
    // The rate and channels stay in the header; close() fills in the sizes.
    return true;
}

void WavFile::write(std::span<const int16_t> samples)
{
    if (file_ == nullptr || channels_ == 0)
        return;
    std::vector<uint8_t> bytes(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        put16(&bytes[i * 2], static_cast<uint16_t>(samples[i]));
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    frames_ += samples.size() / static_cast<size_t>(channels_);
}

void WavFile::write_silence(uint64_t frames)
{
    if (file_ == nullptr)
        return;
    std::vector<uint8_t> zeros(4096, 0);
    uint64_t bytes = frames * static_cast<uint64_t>(channels_) * 2;
    // Silence goes out in pieces of at most 4096 bytes: 2000 stereo frames are 8000 bytes, written
    // as 4096 and 3904.
    while (bytes > 0) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(bytes, zeros.size()));
        std::fwrite(zeros.data(), 1, n, file_);
        bytes -= n;
    }
    frames_ += frames;
}

void WavFile::close()
{
    if (file_ == nullptr)
        return;
    uint32_t data_bytes = static_cast<uint32_t>(frames_ * static_cast<uint64_t>(channels_) * 2);
    uint8_t sizes[4];
    put32(sizes, 36 + data_bytes);
    // The size at offset 4 leaves out the 8 bytes up to its own end, hence 36 more header bytes
    // plus the data.
    std::fseek(file_, 4, SEEK_SET);
    std::fwrite(sizes, 1, 4, file_);
    put32(sizes, data_bytes);
    std::fseek(file_, 40, SEEK_SET);
    std::fwrite(sizes, 1, 4, file_);
    std::fclose(file_);
    // A cleared handle turns a second close into a no-op, so the destructor can follow an explicit
    // close.
    file_ = nullptr;
}

// The VGA CRT controller behind ports 0x3D4 (index) and 0x3D5 (data): the display start address
// (0x0C high, 0x0D low), the underline location (0x14), the mode control (0x17), and the write protect
// bit (bit 7 of 0x11) that guards the horizontal and vertical timing registers 0x00-0x07.
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t CRTC_INDEX_PORT = 0x3D4;
constexpr uint16_t CRTC_DATA_PORT = 0x3D5;

constexpr uint8_t CRTC_OVERFLOW = 0x07;
constexpr uint8_t CRTC_START_HIGH = 0x0C;
constexpr uint8_t CRTC_START_LOW = 0x0D;
constexpr uint8_t CRTC_VERTICAL_RETRACE_END = 0x11;
constexpr uint8_t CRTC_UNDERLINE = 0x14;
constexpr uint8_t CRTC_MODE_CONTROL = 0x17;
constexpr uint8_t CRTC_WRITE_PROTECT = 0x80;  // in CRTC_VERTICAL_RETRACE_END
constexpr uint8_t OVERFLOW_LINE_COMPARE_BIT = 0x10;  // the one bit of 0x07 that stays writable

struct VgaCrtc {
    uint8_t index = 0;
    std::array<uint8_t, 25> registers{};  // indices 0x00-0x18; higher indices read 0xFF and ignore writes
    // The card takes the display start into its scan-out at each vertical retrace; the two start registers
    // are written one at a time, and a picture never starts from one written and the other not.
    uint16_t latched_start = 0;
    int64_t latched_refresh = -1;  // the refresh whose retrace latched it; -1: none since the mode set
};

bool is_crtc_port(uint16_t port);
uint8_t crtc_read_port(const VgaCrtc& crtc, uint16_t port);
void crtc_write_port(VgaCrtc& crtc, uint16_t port, uint8_t value);
// The registers as the 320 x 200 x 256 mode sets them (write protect on, display start 0).
void crtc_set_mode_13(VgaCrtc& crtc);
// The display start in the registers, in bytes of a plane.
uint16_t display_start(const VgaCrtc& crtc);
// The retrace of `refresh` has begun: the first call for another refresh than the last latched one takes
// the registers' display start for the scan-out. Called before every write of the registers and before
// every scan-out, so that what it takes is what the registers held when that retrace began.
void crtc_latch_start(VgaCrtc& crtc, int64_t refresh);
// Where the scan-out's first row begins: the display start latched at the last retrace.
uint16_t scanned_start(const VgaCrtc& crtc);

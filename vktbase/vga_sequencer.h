// The VGA sequencer behind ports 0x3C4 (index) and 0x3C5 (data): the map mask (which of the four planes a
// write reaches) and the memory mode (chain-4: the 320 x 200 mode's one byte per pixel, or unchained).
#pragma once

#include <array>
#include <cstdint>

constexpr uint16_t SEQUENCER_INDEX_PORT = 0x3C4;
constexpr uint16_t SEQUENCER_DATA_PORT = 0x3C5;

constexpr uint8_t SEQUENCER_MAP_MASK = 2;
constexpr uint8_t SEQUENCER_MEMORY_MODE = 4;
constexpr uint8_t MEMORY_MODE_CHAIN_4 = 0x08;

struct VgaSequencer {
    uint8_t index = 0;
    std::array<uint8_t, 5> registers{};  // indices 0-4; higher indices read 0xFF and ignore writes
};

bool is_sequencer_port(uint16_t port);
uint8_t sequencer_read_port(const VgaSequencer& sequencer, uint16_t port);
void sequencer_write_port(VgaSequencer& sequencer, uint16_t port, uint8_t value);
// The registers as the 320 x 200 x 256 mode sets them: all planes, chain-4 on.
void sequencer_set_mode_13(VgaSequencer& sequencer);
bool chain_4(const VgaSequencer& sequencer);
uint8_t map_mask(const VgaSequencer& sequencer);

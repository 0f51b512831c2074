// The recorder's contact sheet (--contact-sheet FILE, --sheet-every SECONDS): the picture on show every
// few seconds of show (5 by default), each at half size with its time (m:ss) under it, in rows of twelve,
// written as one RGB PNG when the recording ends.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Starts the sheet: a picture at every multiple of every_ms of show time from start_ms on. False when
// the file cannot be written.
bool start_contact_sheet(const std::string& path, uint64_t start_ms, uint64_t every_ms);

// Takes this picture (320 x 200 indices and a palette of 6-bit components) for every mark before until_ms
// not yet taken.
void contact_sheet_until(uint64_t until_ms, std::span<const uint8_t> pixels, std::span<const uint8_t, 768> palette);
// The same for a picture of colours (0xAARRGGBB), as the gentle presentation shows it.
void contact_sheet_until(uint64_t until_ms, std::span<const uint32_t> picture);

// Writes the sheet; false when it could not be written. Does nothing when no sheet was started.
bool finish_contact_sheet();

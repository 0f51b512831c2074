// kestle-record --song-rows: the song positions of the show's four modules frame by frame
// (runtime/song_rows.h), decoded as the sound library decodes them, for the web page's seeking.
#pragma once

#include <string>

// Decodes each module from the current folder and writes the list to `path`; false with a line on
// standard error when a module cannot be read or the file cannot be written.
bool make_song_rows(const std::string& path);

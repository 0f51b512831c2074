// "THINGS.S3M": the morph part's music, E minor. Every phrase is sixteen rows, one morph; the part ends
// when the thirteenth order is reached, and the twelfth carries the closing cadence under the fade.
#include "tools/forge/music/band.h"
#include "parts/cues.h"

namespace {

constexpr int ORDERS = MORPH_END_ORDER + 1;  // the last order is only reached, to end the part
constexpr int BAR = MORPH_ROWS_PER_MORPH;

int at(int order, int row)
{
    return song_position(order, row);
}

const char* HOME = "Em9 Cmaj7 Am9 B7sus4 Em9 Cmaj7 Am9 B7";
const char* AWAY = "Cmaj7 D Bm7 Em9 Am9 D G B7";

const char* TUNE_A =
    "B4:4 E5:4 F#5:4 G5:4 G5:6 E5:2 B4:8 C5:4 E5:4 A5:6 G5:2 F#5:12 r:4 "
    "B4:4 E5:4 F#5:4 G5:4 B5:6 A5:2 G5:4 E5:4 C5:4 E5:4 G5:4 A5:4 F#5:8 D#5:4 r:4";
const char* TUNE_B =
    "G5:8 E5:4 C5:4 F#5:8 D5:4 A4:4 B4:4 D5:4 F#5:4 A5:4 G5:12 r:4 "
    "E5:4 A5:4 C6:4 B5:4 A5:8 F#5:8 G5:4 D5:4 B4:4 D5:4 D#5:12 r:4";

void band_section(Song& song, const Band& band, int from, int to, Groove kind, bool crash)
{
    groove(song, band, from, to, kind, crash);
}

}  // namespace

Song compose_morph()
{
    Song song("Kestle morph", ORDERS, band_pan());
    Sound sound;
    sound.kick_punch = 0.8;
    sound.bass_wave = Wave::square;
    sound.bass_cutoff = 700.0;
    sound.lead_wave = Wave::saw;
    sound.lead_cutoff = 2600.0;
    sound.pluck_wave = Wave::square;
    sound.pluck_brightness = 0.4;
    const Band band = add_band(song, sound);
    Harmony h;
    const std::vector<int> pads = {PAD1, PAD2, PAD3};
    MelodyStyle lead{44, 6, 0x34, LEAD_ECHO, 3, 18};

    // 0: the first picture fades up over the pad and a soft arpeggio.
    int p = h.add(at(0, 0), BAR, "Em9 Cmaj7 Am9 Bm7");
    pad(song, pads, band.pad, 0, at(11, 0), h, 55, 72, 32);
    arpeggio(song, ARP, band.pluck, 0, at(1, 0), h, {0, 2, 4, 2, 1, 3}, 2, 59, 24, ARP_ECHO, 3);
    groove(song, band, at(0, 32), at(1, 0), Groove::hats_only);

    // 1-4: the groove, then the first tune.
    p = h.add(p, BAR, HOME);
    p = h.add(p, BAR, HOME);
    band_section(song, band, at(1, 0), at(5, 0), Groove::shuffle, true);
    bass_line(song, BASS, band.bass, at(1, 0), at(5, 0), h, "R..R.O..R.R..5..", 40, 48);
    arpeggio(song, ARP, band.pluck, at(1, 0), at(5, 0), h, {0, 2, 4, 2}, 4, 59, 22, ARP_ECHO, 3);
    melody(song, LEAD, band.lead, at(3, 0), TUNE_A, lead);
    for (int o = 1; o < 5; ++o)
        hit(song, at(o, 0), PERC, band.crash, 60, 40);
    fill(song, band, at(5, 0), 4);

    // 5-6: away from home, with tracker chords.
    p = h.add(p, BAR, AWAY);
    band_section(song, band, at(5, 0), at(7, 0), Groove::broken, true);
    bass_line(song, BASS, band.bass, at(5, 0), at(7, 0), h, "R.R..RO.R.5..R.b", 40, 48);
    chip_chords(song, EXTRA, band.chip, at(5, 0), at(7, 0), h, 60, 28);
    melody(song, LEAD, band.lead, at(5, 0), TUNE_B, lead);
    fill(song, band, at(7, 0), 8);

    // 7-8: home again, the tune an octave up with bells.
    p = h.add(p, BAR, HOME);
    band_section(song, band, at(7, 0), at(9, 0), Groove::shuffle, true);
    bass_line(song, BASS, band.bass, at(7, 0), at(9, 0), h, "R..R.O..R.R..5..", 40, 48);
    arpeggio(song, ARP, band.pluck, at(7, 0), at(9, 0), h, {0, 2, 4, 5, 4, 2}, 2, 59, 22, ARP_ECHO, 3);
    melody(song, LEAD, band.lead, at(7, 0), TUNE_A, {42, 6, 0x34, -1, 3, 0, 12});
    melody(song, EXTRA, band.bell, at(7, 0), TUNE_A, {26, 0, 0, -1, 3, 0, 12});

    // 9-10: a breakdown of pad, bells and a half-time beat.
    p = h.add(p, BAR, "Am9 Bm7 Cmaj7 D Am9 Bm7 Cmaj7 B7sus4");
    hit(song, at(9, 0), PERC, band.crash, 60, 48);
    groove(song, band, at(9, 32), at(11, 0), Groove::half);
    bass_line(song, BASS, band.bass, at(9, 0), at(11, 0), h, "R...............", 40, 44);
    arpeggio(song, EXTRA, band.bell, at(9, 0), at(11, 0), h, {0, 2, 4, 3, 1, 2}, 4, 71, 28, ARP_ECHO, 6);
    melody(song, LEAD, band.lead, at(10, 0), "C5:8 E5:8 F#5:16 G5:8 E5:8 D#5:12 r:4", lead);
    fill(song, band, at(11, 0), 8);

    // 11: the first tune with the full band.
    p = h.add(p, BAR, "Em9 Cmaj7 Am9 B7");
    band_section(song, band, at(11, 0), at(12, 0), Groove::shuffle, true);
    bass_line(song, BASS, band.bass, at(11, 0), at(12, 0), h, "R..R.O..R.R..5..", 40, 48);
    arpeggio(song, ARP, band.pluck, at(11, 0), at(12, 0), h, {0, 2, 4, 5, 4, 2}, 2, 59, 22, ARP_ECHO, 3);
    chip_chords(song, EXTRA, band.chip, at(11, 0), at(12, 0), h, 60, 24);
    melody(song, LEAD, band.lead, at(11, 0), "B4:4 E5:4 F#5:4 G5:4 B5:6 A5:2 G5:4 E5:4 C5:4 E5:4 G5:4 A5:4 F#5:8 D#5:4 r:4", lead);

    // 12: the closing cadence under the fade, resolving on the third phrase and ringing out.
    p = h.add(p, BAR, "Cmaj7 D Em9 Em9");
    h.add(p, 64, "Em9");
    pad(song, pads, band.pad, at(11, 0), at(14, 0) - 1, h, 55, 72, 32);
    groove(song, band, at(12, 0), at(12, 32), Groove::shuffle);
    bass_line(song, BASS, band.bass, at(12, 0), at(12, 32), h, "R..R.O..R.R..5..", 40, 48);
    melody(song, LEAD, band.lead, at(12, 0), "G5:8 E5:8 F#5:8 A5:8 B5:32", lead);
    hit(song, at(12, 32), KICK, band.kick, 60, 60);
    hit(song, at(12, 32), PERC, band.crash, 60, 52);
    hit(song, at(12, 32), BASS, band.bass, 40, 48);
    arpeggio(song, EXTRA, band.bell, at(12, 32), at(13, 0), h, {0, 2, 4, 5}, 4, 71, 26);
    for (int ch : pads)
        fade(song, ch, at(12, 34), at(14, 0) - 1, 32, 0);
    fade(song, BASS, at(12, 34), at(13, 32), 48, 0);
    fade(song, LEAD, at(12, 40), at(13, 16), 44, 0);
    return song;
}

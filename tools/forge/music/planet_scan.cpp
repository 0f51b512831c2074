// "ZT-KEL.S3M": the planet-scan part's music, F# minor with a flat second for the cold of space. It
// drifts while the ship passes the globe, pulses under the terminal and the scan, strikes the four
// result lines, drives the fly-by, holds its breath for the capture and closes on the clone.
#include "tools/forge/music/band.h"
#include "parts/cues.h"

namespace {

constexpr int ORDERS = 36;

int at(int order, int row)
{
    return song_position(order, row);
}

const char* THEME_CHORDS = "F#m D A E F#m D Bm C#7 D E F#m F#m D E C#7sus4 C#7";
const char* THEME =
    "C#5:4 F#5:4 G#5:2 A5:6 F#5:8 D5:4 A4:4 C#5:4 E5:4 A5:4 G#5:4 B5:12 r:4 "
    "A5:4 G#5:2 F#5:2 C#5:8 D5:4 F#5:4 A5:8 B5:4 A5:4 F#5:4 D5:4 F5:12 r:4 "
    "F#5:4 A5:4 D6:8 E6:4 D6:2 C#6:2 B5:8 C#6:8 A5:4 F#5:4 C#6:12 r:4 "
    "D6:4 C#6:4 A5:4 F#5:4 E5:4 G#5:4 B5:8 C#6:6 B5:2 G#5:4 F#5:4 F5:8 G#5:4 C#6:4";

void space(Song& song, const Band& band, Harmony& h)
{
    // The globe: drones, bells from far away, a slow throb.
    h.add(0, 32, "F#m9 Gmaj7 F#m9 Dmaj7 Bm9 C#7sus4 F#m9 Gmaj7");
    pad(song, {PAD1, PAD2, PAD3}, band.pad, 0, at(4, 0), h, 54, 73, 40);
    melody(song, EXTRA, band.bell, at(0, 40), "C#6:24 F#6:16 G6:24 F#6:16 E6:32 C#6:32 r:16", {34, 0, 0, ARP_ECHO, 6, 16});
    melody(song, EXTRA, band.bell, at(2, 32), "A5:16 G#5:16 F#5:32 D6:24 C#6:8 B5:32 G5:16 F#5:16", {30, 0, 0, ARP_ECHO, 6, 14});
    bass_line(song, BASS, band.bass, at(1, 0), at(4, 0), h, "R...............................", 42, 40);
    drum_line(song, KICK, band.kick, at(2, 0), at(4, 0), "o...............");
    arpeggio(song, ARP, band.pluck, at(3, 0), at(4, 0), h, {0, 2, 4, 2}, 4, 61, 20, ARP_ECHO, 3);
}

void scanning(Song& song, const Band& band, Harmony& h)
{
    // Terminal and scan: a sequencer pulse, the beat coming in layer by layer.
    int p = h.add(at(4, 0), 16, "F#m F#m D E F#m F#m G E Bm D C#7sus4 C#7");
    pad(song, {PAD1, PAD2, PAD3}, band.pad, at(4, 0), LANDSCAPE_SCAN_END_AFTER, h, 54, 73, 30);
    arpeggio(song, ARP, band.pluck, at(4, 0), LANDSCAPE_SCAN_END_AFTER, h, {0, 1, 2, 3, 2, 1, 4, 2}, 1, 61, 22, ARP_ECHO, 3);
    bass_line(song, BASS, band.bass, at(4, 0), at(7, 0), h, "R.R.R.R.R.R.R.RO", 42, 40);
    groove(song, band, at(5, 0), at(6, 0), Groove::hats_only);
    groove(song, band, at(6, 0), at(7, 0), Groove::pulse);
    fill(song, band, at(7, 0), 8);

    h.add(p, 16, "F#m D A E F#m D Bm C#7 F#m D A E Bm D C#7sus4 C#7 F#m D A E Bm G C#7sus4 C#7");
    groove(song, band, at(7, 0), LANDSCAPE_SCAN_END_AFTER, Groove::broken, true);
    bass_line(song, BASS, band.bass, at(7, 0), LANDSCAPE_SCAN_END_AFTER, h, "R.RO..R.R.R5..R.", 42, 48);
    for (int o = 7; o < 13; o += 2)
        hit(song, at(o, 0), PERC, band.crash, 60, 40);
    melody(song, LEAD, band.lead, at(9, 0),
           "F#5:8 A5:8 C#6:8 B5:4 A5:4 G#5:16 E5:16 F#5:8 A5:8 D6:8 C#6:4 B5:4 C#6:12 r:4 "
           "A5:8 C#6:8 E6:8 D6:4 C#6:4 B5:8 A5:8 G#5:16 F#5:8 A5:8 G5:8 B5:8 F5:12 r:4",
           {42, 6, 0x34, LEAD_ECHO, 3, 16});
    melody(song, LEAD, band.lead, at(11, 0),
           "C#5:4 F#5:4 G#5:2 A5:6 F#5:8 D5:4 A4:4 C#5:4 E5:4 A5:4 G#5:4 B5:12 r:4 "
           "D5:4 F#5:4 B5:8 A5:4 F#5:4 D5:8 C#5:8 G#5:8 F5:12 r:4",
           {42, 6, 0x34, LEAD_ECHO, 3, 16});
    fill(song, band, LANDSCAPE_SCAN_END_AFTER, 4);
}

void results(Song& song, const Band& band, Harmony& h)
{
    // "Scan complete", then one struck chord for each further line and the fade.
    h.add(LANDSCAPE_SCAN_END_AFTER, 16, "F#m");
    h.add(SCAN_RESULT_LINES_AT[0], 16, "D Bm C#7");
    std::vector<int> accents = {LANDSCAPE_SCAN_END_AFTER};
    accents.insert(accents.end(), SCAN_RESULT_LINES_AT.begin(), SCAN_RESULT_LINES_AT.end() - 1);
    for (int p : accents) {
        hit(song, p, KICK, band.kick, 60, 64);
        hit(song, p, PERC, band.crash, 60, 54);
        stab(song, band, h, p, 60);
        bass_line(song, BASS, band.bass, p, p + 16, h, "R...............", 42, 52);
        drum_line(song, HATS, band.closed_hat, p + 4, p + 16, "g.o.");
        drum_line(song, SNARE, band.snare, p + 12, p + 16, "gggg");
    }
    pad(song, {PAD1, PAD2, PAD3}, band.pad, LANDSCAPE_SCAN_END_AFTER, SCAN_RESULT_LINES_AT.back(), h, 54, 73, 34);
    arpeggio(song, ARP, band.pluck, LANDSCAPE_SCAN_END_AFTER, SCAN_RESULT_LINES_AT.back(), h, {0, 1, 2, 3, 4, 3, 2, 1}, 1, 61, 18);
}

void fly_by(Song& song, const Band& band, Harmony& h)
{
    // The ship: the theme with the full band, a second section with tracker chords, a breakdown, and
    // the theme again up to SHIP_END_AFTER.
    const int start = SCAN_RESULT_LINES_AT.back();
    int p = h.add(start, 16, THEME_CHORDS);
    groove(song, band, start, at(18, 0), Groove::four, true);
    hit(song, start, KICK, band.kick, 60, 64);
    stab(song, band, h, start, 60);
    bass_line(song, BASS, band.bass, start, at(18, 0), h, "R.RO.RR.R.RO.R5.", 42, 48);
    pad(song, {PAD1, PAD2, PAD3}, band.pad, start, SHIP_END_AFTER, h, 54, 73, 28);
    arpeggio(song, ARP, band.pluck, start, at(18, 0), h, {0, 2, 1, 3, 2, 4, 3, 1}, 2, 61, 20, ARP_ECHO, 3);
    melody(song, LEAD, band.lead, start, THEME, {46, 6, 0x34, LEAD_ECHO, 3, 18});
    for (int bar = 4; bar < 16; bar += 4)
        hit(song, start + bar * 16, PERC, band.crash, 60, 40);
    fill(song, band, at(18, 0), 4);

    p = h.add(p, 16, "Bm D C#7sus4 C#7 Bm D G C#7 Bm D C#7sus4 F#m G A Bm C#7");
    groove(song, band, at(18, 0), at(22, 0), Groove::broken, true);
    bass_line(song, BASS, band.bass, at(18, 0), at(22, 0), h, "R.R..RO.R.5..R.b", 42, 48);
    chip_chords(song, EXTRA, band.chip, at(18, 0), at(22, 0), h, 61, 26);
    melody(song, LEAD, band.lead, at(19, 0),
           "B5:8 A5:4 F#5:4 A5:8 F#5:4 D5:4 E5:16 F5:12 r:4 "
           "D5:4 F#5:4 B5:8 A5:4 F#5:4 D5:8 D6:8 B5:8 C#6:12 F5:4 "
           "F#5:4 A5:4 C#6:8 B5:4 A5:4 F#5:8 G5:8 B5:8 D6:8 C#6:4 B5:4 A5:8 G#5:4 F5:4",
           {44, 4, 0x46, LEAD_ECHO, 3, 18});
    fill(song, band, at(22, 0), 8);

    p = h.add(p, 32, "F#m9 Gmaj7 Dmaj7 C#7sus4");
    hit(song, at(22, 0), PERC, band.crash, 60, 50);
    groove(song, band, at(22, 0), at(23, 0), Groove::hats_only);
    groove(song, band, at(23, 0), at(24, 0), Groove::half);
    bass_line(song, BASS, band.bass, at(22, 0), at(24, 0), h, "R...............", 42, 44);
    arpeggio(song, EXTRA, band.bell, at(22, 0), at(24, 0), h, {0, 2, 4, 5, 3, 1}, 2, 73, 24, ARP_ECHO, 3);
    fill(song, band, at(24, 0), 8);

    h.add(p, 16, THEME_CHORDS);
    groove(song, band, at(24, 0), SHIP_END_AFTER, Groove::four, true);
    bass_line(song, BASS, band.bass, at(24, 0), SHIP_END_AFTER, h, "R.RO.RR.R.RO.R5.", 42, 48);
    arpeggio(song, ARP, band.pluck, at(24, 0), SHIP_END_AFTER, h, {0, 2, 1, 3, 2, 4, 3, 1}, 2, 61, 20, ARP_ECHO, 3);
    chip_chords(song, EXTRA, band.chip, at(26, 0), SHIP_END_AFTER, h, 61, 22);
    melody(song, LEAD, band.lead, at(24, 0), THEME, {46, 6, 0x34, LEAD_ECHO, 3, 18});
    clear_rows(song, SHIP_END_AFTER, song.rows());
    h.cut(SHIP_END_AFTER);
    fill(song, band, SHIP_END_AFTER, 4);
}

void capture_and_clone(Song& song, const Band& band, Harmony& h)
{
    // Capture: the band drops away to a held chord and a heartbeat.
    h.add(SHIP_END_AFTER, 32, "Gmaj7 F#m9 Gmaj7 C#7sus4");
    hit(song, SHIP_END_AFTER, KICK, band.kick, 60, 64);
    hit(song, SHIP_END_AFTER, PERC, band.crash, 60, 58);
    stab(song, band, h, SHIP_END_AFTER, 56);
    pad(song, {PAD1, PAD2, PAD3}, band.pad, SHIP_END_AFTER, CLONE_END_AFTER, h, 54, 73, 36);
    drum_line(song, KICK, band.kick, SHIP_END_AFTER + 16, at(29, 0), "x.....o.........");
    drum_line(song, PERC, band.tom, SHIP_END_AFTER + 16, at(29, 0), "........o.......", 52);
    melody(song, EXTRA, band.bell, SHIP_END_AFTER + 8, "G6:24 F#6:32 D6:32 C#6:24 r:16", {30, 0, 0, ARP_ECHO, 6, 14});

    // Cloning: the layers return one order at a time.
    int p = h.add(at(29, 0), 16, "F#m D Bm C#7 F#m D G C#7sus4 F#m D Bm C#7 F#m D G C#7 F#m D Bm C#7sus4");
    arpeggio(song, ARP, band.pluck, at(29, 0), at(34, 0), h, {0, 1, 2, 4, 2, 1}, 1, 61, 20, ARP_ECHO, 3);
    groove(song, band, at(29, 0), at(31, 0), Groove::pulse);
    bass_line(song, BASS, band.bass, at(30, 0), at(34, 0), h, "R.R.R.R.R.R.R.RO", 42, 44);
    groove(song, band, at(31, 0), at(32, 0), Groove::half, true);
    groove(song, band, at(32, 0), at(34, 0), Groove::four, true);
    melody(song, LEAD, band.lead, at(32, 0),
           "F#5:8 A5:8 C#6:8 B5:4 A5:4 G#5:16 E5:16 F#5:8 A5:8 D6:8 C#6:4 B5:4 C#6:12 r:4 "
           "A5:8 C#6:8 E6:8 D6:4 C#6:4 B5:8 A5:8 G#5:16 F#5:8 A5:8 G5:8 B5:8 F5:12 r:4",
           {44, 6, 0x34, LEAD_ECHO, 3, 16});
    (void)p;

    // The close: a roll up to CLONE_END_AFTER, where "Mission Complete...." and the last chord land.
    clear_rows(song, at(34, 0), song.rows());
    h.cut(at(34, 0));
    h.add(at(34, 0), 18, "C#7");
    h.add(CLONE_END_AFTER, 64, "F#m9");
    pad(song, {PAD1, PAD2, PAD3}, band.pad, at(34, 0), song.rows(), h, 54, 73, 36);
    for (int q = at(34, 0); q < CLONE_END_AFTER; ++q)
        hit(song, q, SNARE, band.snare, 60, 14 + (q - at(34, 0)) * 5 / 2);
    bass_line(song, BASS, band.bass, at(34, 0), CLONE_END_AFTER, h, "R.R.R.R.", 42, 44);
    hit(song, CLONE_END_AFTER, KICK, band.kick, 60, 64);
    hit(song, CLONE_END_AFTER, PERC, band.crash, 60, 64);
    stab(song, band, h, CLONE_END_AFTER, 60);
    hit(song, CLONE_END_AFTER, BASS, band.bass, 42, 52);
    melody(song, LEAD, band.lead, CLONE_END_AFTER, "F#5:40", {40, 8, 0x24, LEAD_ECHO, 3, 16});
    arpeggio(song, ARP, band.bell, CLONE_END_AFTER + 8, CLONE_END_AFTER + 40, h, {0, 2, 4, 5}, 4, 73, 24);
    for (int ch : {PAD1, PAD2, PAD3})
        fade(song, ch, CLONE_END_AFTER + 2, song.rows(), 36, 0);
    fade(song, LEAD, CLONE_END_AFTER + 2, CLONE_END_AFTER + 40, 40, 0);
    fade(song, LEAD_ECHO, CLONE_END_AFTER + 2, CLONE_END_AFTER + 40, 16, 0);
    fade(song, BASS, CLONE_END_AFTER + 2, song.rows(), 52, 0);
}

}  // namespace

Song compose_planet_scan()
{
    Song song("Kestle planet scan", ORDERS, band_pan());
    Sound sound;
    sound.pad_wave = Wave::square;
    sound.pad_cutoff = 1400.0;
    sound.lead_wave = Wave::triangle;
    sound.lead_cutoff = 5000.0;
    sound.bass_cutoff = 600.0;
    sound.pluck_wave = Wave::pulse25;
    sound.pluck_brightness = 0.8;
    const Band band = add_band(song, sound);
    Harmony h;
    space(song, band, h);
    scanning(song, band, h);
    results(song, band, h);
    fly_by(song, band, h);
    capture_and_clone(song, band, h);
    return song;
}

// "ZT-KEL.S3M": the planet-scan part's music, F# minor with a flat second for the cold of space. It
// drifts while the ship passes the globe, pulses under the terminal and the scan, strikes the four
// result lines, drives the fly-by, holds its breath for the capture and closes on the clone.
#include "tools/forge/music/band.h"
#include "parts/cues.h"

namespace forge {
namespace {

// Orders are numbered 0 to 35. The close begins at order 34, and its pads and bass fade until
// song.rows(), so this value sets both the room after CLONE_END_AFTER and the length of the last
// fade. At least 40 rows must remain there, because the final lead note and the bell arpeggio run
// that far.
constexpr int ORDERS = 36;

const char* THEME_CHORDS = "F#m D A E F#m D Bm C#7 D E F#m F#m D E C#7sus4 C#7";
// The numbers after the colons are lengths in rows. Each quoted line adds up to 64, such as
// 4+4+2+6+8+4+4 and 4+4+4+4+12+4 for the first, so the theme takes 256 rows, the same as the
// sixteen THEME_CHORDS at 16 rows each. Keep the two sums equal when a note or chord changes, or
// tune and harmony drift apart.
const char* THEME =
    "C#5:4 F#5:4 G#5:2 A5:6 F#5:8 D5:4 A4:4 C#5:4 E5:4 A5:4 G#5:4 B5:12 r:4 "
    "A5:4 G#5:2 F#5:2 C#5:8 D5:4 F#5:4 A5:8 B5:4 A5:4 F#5:4 D5:4 F5:12 r:4 "
    "F#5:4 A5:4 D6:8 E6:4 D6:2 C#6:2 B5:8 C#6:8 A5:4 F#5:4 C#6:12 r:4 "
    "D6:4 C#6:4 A5:4 F#5:4 E5:4 G#5:4 B5:8 C#6:6 B5:2 G#5:4 F#5:4 F5:8 G#5:4 C#6:4";
// The scan's tune, which comes back under the cloning.
const char* SCAN_TUNE =
    "F#5:8 A5:8 C#6:8 B5:4 A5:4 G#5:16 E5:16 F#5:8 A5:8 D6:8 C#6:4 B5:4 C#6:12 r:4 "
    "A5:8 C#6:8 E6:8 D6:4 C#6:4 B5:8 A5:8 G#5:16 F#5:8 A5:8 G5:8 B5:8 F5:12 r:4";

void space(Song& song, const Band& band, Harmony& h)
{
    // The globe: drones, bells from far away, a slow throb.
    h.add(0, 32, "F#m9 Gmaj7 F#m9 Dmaj7 Bm9 C#7sus4 F#m9 Gmaj7");
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = 0, .to = at(4, 0), .low = 54, .high = 73,
                  .volume = 40});
    melody(song, {.channel = EXTRA, .instrument = band.bell, .start = at(0, 40),
                  .text = "C#6:24 F#6:16 G6:24 F#6:16 E6:32 C#6:32 r:16",
                  .style = {.volume = 34, .vibrato_after = 0, .echo_channel = ARP_ECHO, .echo_delay = 6,
                            .echo_volume = 16}});
    melody(song, {.channel = EXTRA, .instrument = band.bell, .start = at(2, 32),
                  .text = "A5:16 G#5:16 F#5:32 D6:24 C#6:8 B5:32 G5:16 F#5:16",
                  .style = {.volume = 30, .vibrato_after = 0, .echo_channel = ARP_ECHO, .echo_delay = 6,
                            .echo_volume = 14}});
    // One R in 32 steps matches the 32 rows of a chord, and order 1 starts on a chord change, so
    // the bass strikes once per chord.
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(1, 0), .to = at(4, 0),
                        .steps = "R...............................", .low = 42, .volume = 40});
    drum_line(song, {.channel = KICK, .instrument = band.kick, .from = at(2, 0), .to = at(4, 0),
                     .steps = "o..............."});
    // Four tones at one per four rows make a 16-row figure, which fits twice into a 32-row chord.
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = at(3, 0), .to = at(4, 0),
                       .tones = {0, 2, 4, 2}, .every = 4, .low = 61, .volume = 20, .echo_channel = ARP_ECHO});
}

void scanning(Song& song, const Band& band, Harmony& h)
{
    // Terminal and scan: a sequencer pulse, the beat coming in layer by layer.
    int p = h.add(at(4, 0), 16, "F#m F#m D E F#m F#m G E Bm D C#7sus4 C#7");
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = at(4, 0), .to = LANDSCAPE_SCAN_END_AFTER, .low = 54,
                  .high = 73, .volume = 30});
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = at(4, 0), .to = LANDSCAPE_SCAN_END_AFTER,
                       .tones = {0, 1, 2, 3, 2, 1, 4, 2}, .every = 1, .low = 61, .volume = 22,
                       .echo_channel = ARP_ECHO});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(4, 0), .to = at(7, 0),
                        .steps = "R.R.R.R.R.R.R.RO", .low = 42, .volume = 40});
    // The drums enter by order: none in order 4, hats in 5, a pulse in 6 and the broken beat from
    // 7. A range stops before its .to row, so one groove can end and the next begin at the same
    // position without sharing a row.
    groove(song, band, {.kind = Groove::hats_only, .from = at(5, 0), .to = at(6, 0)});
    groove(song, band, {.kind = Groove::pulse, .from = at(6, 0), .to = at(7, 0)});
    // The fill takes the last eight rows before order 7. The pulse groove has already covered
    // these, so the fill is called after it.
    fill(song, band, {.to = at(7, 0), .rows = 8});

    // These 24 chords take 384 rows, orders 7 to 12. They are added before the bass line below,
    // which reads its notes from h.
    h.add(p, 16, "F#m D A E F#m D Bm C#7 F#m D A E Bm D C#7sus4 C#7 F#m D A E Bm G C#7sus4 C#7");
    groove(song, band, {.kind = Groove::broken, .from = at(7, 0), .to = LANDSCAPE_SCAN_END_AFTER, .crash = true});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(7, 0), .to = LANDSCAPE_SCAN_END_AFTER,
                        .steps = "R.RO..R.R.R5..R.", .low = 42, .volume = 48});
    // The crashes fall on orders 7, 9 and 11, one for every eight chords.
    for (int o = 7; o < 13; o += 2)
        hit(song, {.position = at(o, 0), .channel = PERC, .instrument = band.crash, .volume = 40});
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = at(9, 0), .text = SCAN_TUNE,
                  .style = {.volume = 42, .echo_channel = LEAD_ECHO, .echo_volume = 16}});
    // The first string is the opening 64 rows of THEME note for note, so the fly-by's tune is
    // already heard here. The second string takes it to a different ending of another 64 rows, and
    // the phrase fills orders 11 and 12.
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = at(11, 0),
                  .text = "C#5:4 F#5:4 G#5:2 A5:6 F#5:8 D5:4 A4:4 C#5:4 E5:4 A5:4 G#5:4 B5:12 r:4 "
                          "D5:4 F#5:4 B5:8 A5:4 F#5:4 D5:8 C#5:8 G#5:8 F5:12 r:4",
                  .style = {.volume = 42, .echo_channel = LEAD_ECHO, .echo_volume = 16}});
    fill(song, band, {.to = LANDSCAPE_SCAN_END_AFTER, .rows = 4});
}

void results(Song& song, const Band& band, Harmony& h)
{
    // "Scan complete", then one struck chord for each further line and the fade.
    h.add(LANDSCAPE_SCAN_END_AFTER, 16, "F#m");
    h.add(SCAN_RESULT_LINES_AT[0], 16, "D Bm C#7");
    // The accents are the end of the scan and each result line but the last. The last entry is
    // left out because fly_by() begins there and strikes its own kick, crash and chord.
    // SCAN_RESULT_LINES_AT must not be empty, since [0], end() - 1 and back() are all taken from
    // it.
    std::vector<int> accents = {LANDSCAPE_SCAN_END_AFTER};
    accents.insert(accents.end(), SCAN_RESULT_LINES_AT.begin(), SCAN_RESULT_LINES_AT.end() - 1);
    for (int p : accents) {
        hit(song, {.position = p, .channel = KICK, .instrument = band.kick, .volume = 64});
        hit(song, {.position = p, .channel = PERC, .instrument = band.crash, .volume = 54});
        stab(song, band, h, {.position = p, .volume = 60});
        bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = p, .to = p + 16,
                            .steps = "R...............", .low = 42, .volume = 52});
        // The hats wait four rows so that the struck chord is heard first, and the snare takes the
        // last four rows of the bar to lead into what follows. Bass, hats and snare all end at p +
        // 16, so accents closer together than 16 rows would have overlapping bars.
        drum_line(song, {.channel = HATS, .instrument = band.closed_hat, .from = p + 4, .to = p + 16, .steps = "g.o."});
        drum_line(song, {.channel = SNARE, .instrument = band.snare, .from = p + 12, .to = p + 16, .steps = "gggg"});
    }
    // Pad and arpeggio span the whole section up to the start of fly_by(), so they run after both
    // sets of chords are in h.
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = LANDSCAPE_SCAN_END_AFTER,
                  .to = SCAN_RESULT_LINES_AT.back(), .low = 54, .high = 73, .volume = 34});
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = LANDSCAPE_SCAN_END_AFTER,
                       .to = SCAN_RESULT_LINES_AT.back(), .tones = {0, 1, 2, 3, 4, 3, 2, 1}, .every = 1, .low = 61,
                       .volume = 18});
}

void fly_by(Song& song, const Band& band, Harmony& h)
{
    // The ship: the theme with the full band, a second section with tracker chords, a breakdown, and
    // the theme again up to SHIP_END_AFTER.
    const int start = SCAN_RESULT_LINES_AT.back();
    // The theme's chords take 16 × 16 = 256 rows, or four orders. The parts below stop at the
    // fixed position at(18, 0) while p is counted from start, so the two agree only when the last
    // result line falls on at(14, 0). If that cue moves, the fixed positions in this function have
    // to move with it.
    int p = h.add(start, 16, THEME_CHORDS);
    groove(song, band, {.kind = Groove::four, .from = start, .to = at(18, 0), .crash = true});
    hit(song, {.position = start, .channel = KICK, .instrument = band.kick, .volume = 64});
    stab(song, band, h, {.position = start, .volume = 60});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = start, .to = at(18, 0),
                        .steps = "R.RO.RR.R.RO.R5.", .low = 42, .volume = 48});
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = start, .to = SHIP_END_AFTER, .low = 54, .high = 73,
                  .volume = 28});
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = start, .to = at(18, 0),
                       .tones = {0, 2, 1, 3, 2, 4, 3, 1}, .every = 2, .low = 61, .volume = 20,
                       .echo_channel = ARP_ECHO});
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = start, .text = THEME,
                  .style = {.volume = 46, .echo_channel = LEAD_ECHO, .echo_volume = 18}});
    // Bars 4, 8 and 12 are rows 64, 128 and 192 of the theme, where its second, third and fourth
    // lines begin. Bar 0 is left out because the groove above already asks for a crash at the
    // start.
    for (int bar = 4; bar < 16; bar += 4)
        hit(song, {.position = start + bar * 16, .channel = PERC, .instrument = band.crash, .volume = 40});
    fill(song, band, {.to = at(18, 0), .rows = 4});

    // Sixteen more chords carry p on by 256 rows to the end of the second section at order 22.
    // Each progression in this function starts where the one before ended, so adding or removing a
    // chord here shifts all the later harmony against the fixed drum and melody positions.
    p = h.add(p, 16, "Bm D C#7sus4 C#7 Bm D G C#7 Bm D C#7sus4 F#m G A Bm C#7");
    groove(song, band, {.kind = Groove::broken, .from = at(18, 0), .to = at(22, 0), .crash = true});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(18, 0), .to = at(22, 0),
                        .steps = "R.R..RO.R.5..R.b", .low = 42, .volume = 48});
    chip_chords(song, h, {.channel = EXTRA, .instrument = band.chip, .from = at(18, 0), .to = at(22, 0), .low = 61,
                          .volume = 26});
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = at(19, 0),
                  .text = "B5:8 A5:4 F#5:4 A5:8 F#5:4 D5:4 E5:16 F5:12 r:4 "
                          "D5:4 F#5:4 B5:8 A5:4 F#5:4 D5:8 D6:8 B5:8 C#6:12 F5:4 "
                          "F#5:4 A5:4 C#6:8 B5:4 A5:4 F#5:8 G5:8 B5:8 D6:8 C#6:4 B5:4 A5:8 G#5:4 F5:4",
                  .style = {.volume = 44, .vibrato_after = 4, .vibrato = 0x46, .echo_channel = LEAD_ECHO,
                            .echo_volume = 18}});
    fill(song, band, {.to = at(22, 0), .rows = 8});

    // The breakdown halves the pace of the harmony: four chords of 32 rows fill the 128 rows of
    // orders 22 and 23, and p comes out at order 24, where the theme returns.
    p = h.add(p, 32, "F#m9 Gmaj7 Dmaj7 C#7sus4");
    hit(song, {.position = at(22, 0), .channel = PERC, .instrument = band.crash, .volume = 50});
    groove(song, band, {.kind = Groove::hats_only, .from = at(22, 0), .to = at(23, 0)});
    groove(song, band, {.kind = Groove::half, .from = at(23, 0), .to = at(24, 0)});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(22, 0), .to = at(24, 0),
                        .steps = "R...............", .low = 42, .volume = 44});
    // Six tones at one per two rows make a 12-row figure, which does not divide a 32-row chord
    // evenly, unlike the 16-row figure under the theme. The bells can use EXTRA here because the
    // chip chords stop at order 22 and only return at order 26.
    arpeggio(song, h, {.channel = EXTRA, .instrument = band.bell, .from = at(22, 0), .to = at(24, 0),
                       .tones = {0, 2, 4, 5, 3, 1}, .every = 2, .low = 73, .volume = 24, .echo_channel = ARP_ECHO});
    fill(song, band, {.to = at(24, 0), .rows = 8});

    h.add(p, 16, THEME_CHORDS);
    groove(song, band, {.kind = Groove::four, .from = at(24, 0), .to = SHIP_END_AFTER, .crash = true});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(24, 0), .to = SHIP_END_AFTER,
                        .steps = "R.RO.RR.R.RO.R5.", .low = 42, .volume = 48});
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = at(24, 0), .to = SHIP_END_AFTER,
                       .tones = {0, 2, 1, 3, 2, 4, 3, 1}, .every = 2, .low = 61, .volume = 20,
                       .echo_channel = ARP_ECHO});
    chip_chords(song, h, {.channel = EXTRA, .instrument = band.chip, .from = at(26, 0), .to = SHIP_END_AFTER, .low = 61,
                          .volume = 22});
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = at(24, 0), .text = THEME,
                  .style = {.volume = 46, .echo_channel = LEAD_ECHO, .echo_volume = 18}});
    // The theme and its sixteen chords are laid down whole from order 24, enough to reach at(28,
    // 0), and whatever lies from SHIP_END_AFTER on is then removed from both the grid and the
    // harmony. This must come after the melody and before capture_and_clone(), since the clearing
    // goes to the end of the song and would wipe out a later section already written.
    clear_rows(song, SHIP_END_AFTER, song.rows());
    h.cut(SHIP_END_AFTER);
    fill(song, band, {.to = SHIP_END_AFTER, .rows = 4});
}

void capture_and_clone(Song& song, const Band& band, Harmony& h)
{
    // Capture: the band drops away to a held chord and a heartbeat.
    h.add(SHIP_END_AFTER, 32, "Gmaj7 F#m9 Gmaj7 C#7sus4");
    hit(song, {.position = SHIP_END_AFTER, .channel = KICK, .instrument = band.kick, .volume = 64});
    hit(song, {.position = SHIP_END_AFTER, .channel = PERC, .instrument = band.crash, .volume = 58});
    stab(song, band, h, {.position = SHIP_END_AFTER, .volume = 56});
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = SHIP_END_AFTER, .to = CLONE_END_AFTER, .low = 54,
                  .high = 73, .volume = 36});
    // The first 16 rows are left free so that the strike at SHIP_END_AFTER can ring. In each
    // 16-row cycle the kick falls on steps 0 and 6 and the tom on step 8. The tom shares PERC with
    // the crash, so its first note comes 24 rows after the strike.
    drum_line(song, {.channel = KICK, .instrument = band.kick, .from = SHIP_END_AFTER + 16, .to = at(29, 0),
                     .steps = "x.....o........."});
    drum_line(song, {.channel = PERC, .instrument = band.tom, .from = SHIP_END_AFTER + 16, .to = at(29, 0),
                     .steps = "........o.......", .key = 52});
    melody(song, {.channel = EXTRA, .instrument = band.bell, .start = SHIP_END_AFTER + 8,
                  .text = "G6:24 F#6:32 D6:32 C#6:24 r:16",
                  .style = {.volume = 30, .vibrato_after = 0, .echo_channel = ARP_ECHO, .echo_delay = 6,
                            .echo_volume = 14}});

    // Cloning: the layers return one order at a time.
    h.add(at(29, 0), 16, "F#m D Bm C#7 F#m D G C#7sus4 F#m D Bm C#7 F#m D G C#7 F#m D Bm C#7sus4");
    // The 20 chords above take 320 rows, orders 29 to 33, and end where the close begins. Six
    // tones at one per row do not divide a 16-row chord evenly.
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = at(29, 0), .to = at(34, 0),
                       .tones = {0, 1, 2, 4, 2, 1}, .every = 1, .low = 61, .volume = 20, .echo_channel = ARP_ECHO});
    // Arpeggio and pulse open order 29, the bass joins in 30, the half groove takes over in 31,
    // and the full beat arrives with the scan tune in 32.
    groove(song, band, {.kind = Groove::pulse, .from = at(29, 0), .to = at(31, 0)});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(30, 0), .to = at(34, 0),
                        .steps = "R.R.R.R.R.R.R.RO", .low = 42, .volume = 44});
    groove(song, band, {.kind = Groove::half, .from = at(31, 0), .to = at(32, 0), .crash = true});
    groove(song, band, {.kind = Groove::four, .from = at(32, 0), .to = at(34, 0), .crash = true});
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = at(32, 0), .text = SCAN_TUNE,
                  .style = {.volume = 44, .echo_channel = LEAD_ECHO, .echo_volume = 16}});

    // The close: a roll up to CLONE_END_AFTER, where "Mission Complete...." and the last chord land.
    clear_rows(song, at(34, 0), song.rows());
    // SCAN_TUNE is 224 rows long and started at order 32, so it reaches row 32 of order 35. The
    // clearing above drops the part past order 33, and the harmony is trimmed at the same row
    // before the closing chords are added.
    h.cut(at(34, 0));
    // The 18 rows lead straight into the last chord only while CLONE_END_AFTER is at row 18 of
    // order 34, so change the two together.
    h.add(at(34, 0), 18, "C#7");
    h.add(CLONE_END_AFTER, 64, "F#m9");
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = at(34, 0), .to = song.rows(), .low = 54, .high = 73,
                  .volume = 36});
    // The multiplication comes before the integer division, so the volume climbs by 2 and 3 in
    // turn: 14, 16, 19, 21 and so on. Row 20 of the roll would give 64, the loudest an S3M volume
    // can be, so the roll must not grow beyond 21 rows without a gentler slope.
    for (int q = at(34, 0); q < CLONE_END_AFTER; ++q)
        hit(song, {.position = q, .channel = SNARE, .instrument = band.snare, .volume = 14 + (q - at(34, 0)) * 5 / 2});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(34, 0), .to = CLONE_END_AFTER,
                        .steps = "R.R.R.R.", .low = 42, .volume = 44});
    hit(song, {.position = CLONE_END_AFTER, .channel = KICK, .instrument = band.kick, .volume = 64});
    hit(song, {.position = CLONE_END_AFTER, .channel = PERC, .instrument = band.crash, .volume = 64});
    stab(song, band, h, {.position = CLONE_END_AFTER, .volume = 60});
    // Key 42 is F#, the root of the closing chord and the same key the bass lines use as their
    // .low.
    hit(song, {.position = CLONE_END_AFTER, .channel = BASS, .instrument = band.bass, .key = 42, .volume = 52});
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = CLONE_END_AFTER, .text = "F#5:40",
                  .style = {.volume = 40, .vibrato_after = 8, .vibrato = 0x24, .echo_channel = LEAD_ECHO,
                            .echo_volume = 16}});
    arpeggio(song, h, {.channel = ARP, .instrument = band.bell, .from = CLONE_END_AFTER + 8, .to = CLONE_END_AFTER + 40,
                       .tones = {0, 2, 4, 5}, .every = 4, .low = 73, .volume = 24});
    // Each fade starts at the volume its channel was last given: 36 for the pads, 40 for the lead,
    // 16 for its echo and 52 for the bass. Change both numbers together, or the level jumps when
    // the fade sets in. Two rows pass first so that the last strike is heard at full level. Lead
    // and echo are gone when the 40-row note ends, while pads and bass last until the final row.
    for (int ch : PADS)
        fade(song, {.channel = ch, .from = CLONE_END_AFTER + 2, .to = song.rows(), .start_volume = 36,
                    .end_volume = 0});
    fade(song, {.channel = LEAD, .from = CLONE_END_AFTER + 2, .to = CLONE_END_AFTER + 40, .start_volume = 40,
                .end_volume = 0});
    fade(song, {.channel = LEAD_ECHO, .from = CLONE_END_AFTER + 2, .to = CLONE_END_AFTER + 40, .start_volume = 16,
                .end_volume = 0});
    fade(song, {.channel = BASS, .from = CLONE_END_AFTER + 2, .to = song.rows(), .start_volume = 52, .end_volume = 0});
}

}  // namespace

// Runs the sections over one shared grid and one shared Harmony. Their order matters, because
// fly_by() and capture_and_clone() each clear from a given row to the end of the song, so anything
// written there earlier would be lost.
Song compose_planet_scan()
{
    Song song("Kestle planet scan", ORDERS, band_pan());
    // The sound settings have to be complete before add_band(), which takes them together with the
    // song and returns the instruments the sections use.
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

}  // namespace forge

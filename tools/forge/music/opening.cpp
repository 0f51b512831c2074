// "MIXOLOG.MTM": the opening part's music, D minor. Its sections turn where the scenes turn, and the
// drums strike on every lights-out row of the rubber picture and on every picture of the trails scene.
#include "tools/forge/music/band.h"
#include "parts/cues.h"

namespace forge {
namespace {

// The face's theme ends at order 35, so this count leaves one more order for the last chord to die
// away.
constexpr int ORDERS = 36;

// The main theme: sixteen bars over "Dm C Bb C | Dm C Bb A | Gm Dm Bb C | Gm Dm A7sus4 A7".
const char* THEME_FIRST =
    "A4:4 D5:4 E5:2 F5:6 "
    "E5:4 C5:4 G4:4 C5:4 "
    "D5:6 F5:2 E5:4 D5:4 "
    "E5:12 r:4 "
    "A4:4 D5:4 E5:2 F5:4 G5:2 "
    "A5:6 G5:2 E5:4 C5:4 "
    "D5:4 F5:4 Bb5:4 A5:4 "
    "A5:12 r:4 ";
// Both halves of the theme are 128 rows, eight bars of sixteen, and together cover the sixteen
// chords of THEME_CHORDS. Every quoted line is one bar and has to keep its sum, as in 4 + 2 + 2 +
// 8 here.
const char* THEME_SECOND =
    "Bb5:4 A5:2 G5:2 D5:8 "
    "F5:4 E5:2 D5:2 A4:8 "
    "Bb4:4 D5:4 F5:4 Bb5:4 "
    "A5:4 G5:4 E5:4 C5:4 "
    "D5:4 G5:4 Bb5:6 A5:2 "
    "A5:8 F5:4 D5:4 "
    "D5:4 E5:4 G5:4 E5:4 "
    "C#5:8 E5:4 A5:4 ";
// Sixteen chords at sixteen rows each are 256 rows, or four orders. The theme sections and the
// four layered orders of the trails both rely on that length.
const char* THEME_CHORDS = "Dm C Bb C Dm C Bb A Gm Dm Bb C Gm Dm A7sus4 A7";

// The wobbling second theme over "Gm A Dm C | Bb C".
const char* WOBBLE_TUNE =
    "G5:8 Bb5:4 A5:4 E5:8 C#5:4 E5:4 F5:8 E5:4 D5:4 E5:8 G5:8 "
    "F5:8 D5:8 E5:8 G5:8 r:4";

// Fills orders 0 to 2 by adding voices one after another: pad, then arpeggio and bass at order 1,
// hats at order 2, kick at its row 32 and a snare roll over the last sixteen rows.
void intro(Song& song, const Band& band, Harmony& h)
{
    // The title logo flies in over a slow pad; a bell marks each of its four pieces.
    int end = h.add(0, 32, "Dm9 Bbmaj7 Gm9 Dm9 Bbmaj7");
    // Five chords of 32 rows end at row 160. Two of sixteen more reach 192, which is at(3, 0),
    // where title_drop adds its first chord.
    h.add(end, 16, "A7sus4 A7");
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = 0, .to = at(3, 0), .low = 57, .high = 74,
                  .volume = 40});
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = at(1, 0), .to = at(3, 0),
                       .tones = {0, 2, 4, 3, 1, 2, 4, 5}, .every = 4, .low = 62, .volume = 28,
                       .echo_channel = ARP_ECHO});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(1, 0), .to = at(3, 0),
                        .steps = "R...............................", .low = 38, .volume = 40});
    for (int p : {60, 90, 120, 150})
        hit(song, {.position = p, .channel = EXTRA, .instrument = band.bell, .key = 81, .volume = 40});
    // The hats stop at row 48 of the order and leave the last sixteen rows to the snare roll.
    groove(song, band, {.kind = Groove::hats_only, .from = at(2, 0), .to = at(2, 48)});
    drum_line(song, {.channel = KICK, .instrument = band.kick, .from = at(2, 32), .to = at(2, 48),
                     .steps = "x.......x......."});
    // One hit a row, rising from 14 to 14 + 3 * 15 = 59, just below 64, the loudest a module
    // volume can be. The last hit falls on the row before the beat drops in.
    for (int i = 0; i < 16; ++i)
        hit(song, {.position = at(2, 48) + i, .channel = SNARE, .instrument = band.snare, .volume = 14 + 3 * i});
}

// Covers orders 3 and 4 and ties them to two cue positions. The chord lengths are picked so that
// the harmony changes on those rows, which means that moving a cue also calls for new lengths
// here.
void title_drop(Song& song, const Band& band, Harmony& h)
{
    // The logo spins: the beat drops in; the logo rises at LOGO_RISE_AFTER over a rising roll, and the
    // white flash at LOGO_FLASH_AFTER lands on a crash and a full chord.
    h.add(at(3, 0), 16, "Dm C Bb");
    h.add(LOGO_RISE_AFTER, 16, "Gm7 Bbmaj7 A7sus4");
    // This chord is shortened to twelve rows so that the next one can start on the flash. Twelve
    // and twenty make up the 32 rows left in order 4.
    h.add(at(4, 32), 12, "A7");
    h.add(LOGO_FLASH_AFTER, 20, "Dm");
    groove(song, band, {.kind = Groove::four, .from = at(3, 0), .to = LOGO_RISE_AFTER, .crash = true});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(3, 0), .to = LOGO_RISE_AFTER,
                        .steps = "R..R..O.R..5.O..", .low = 38, .volume = 48});
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = at(3, 0), .to = at(5, 0), .low = 57, .high = 74,
                  .volume = 34});
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = at(3, 0), .to = LOGO_FLASH_AFTER,
                       .tones = {0, 1, 2, 3, 4, 3, 2, 1}, .every = 2, .low = 62, .volume = 26,
                       .echo_channel = ARP_ECHO});

    // From the rise on, the full beat gives way to a kick on one row in eight, which leaves room
    // for the roll.
    drum_line(song, {.channel = KICK, .instrument = band.kick, .from = LOGO_RISE_AFTER, .to = at(4, 32),
                     .steps = "X......."});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = LOGO_RISE_AFTER, .to = LOGO_FLASH_AFTER,
                        .steps = "R.......", .low = 38, .volume = 44});
    // The roll hits every second row up to row 32 of the order, then every row. Its volume grows
    // by 3/2 a row: 20 at the start, 20 + 16 * 3 / 2 = 44 when it doubles its speed, and 60 after
    // 27 rows, where std::min holds it. The multiplication comes first so that integer division
    // does not lose the half steps.
    for (int p = at(4, 16); p < LOGO_FLASH_AFTER; p += (p < at(4, 32) ? 2 : 1))
        hit(song, {.position = p, .channel = SNARE, .instrument = band.snare,
                   .volume = std::min(60, 20 + (p - at(4, 16)) * 3 / 2)});
    fill(song, band, {.to = LOGO_FLASH_AFTER, .rows = 8});

    // The flash chord is spread over KICK, PERC, EXTRA, BASS and LEAD, one note on each, because a
    // channel can start only one note on a row.
    hit(song, {.position = LOGO_FLASH_AFTER, .channel = KICK, .instrument = band.kick, .volume = 64});
    hit(song, {.position = LOGO_FLASH_AFTER, .channel = PERC, .instrument = band.crash, .volume = 64});
    hit(song, {.position = LOGO_FLASH_AFTER, .channel = EXTRA, .instrument = band.minor_stab, .key = 62, .volume = 64});
    hit(song, {.position = LOGO_FLASH_AFTER, .channel = BASS, .instrument = band.bass, .key = 38, .volume = 56});
    // Twelve rows of note and eight of rest match the twenty rows of the Dm chord, so LEAD is free
    // when the theme starts at order 5.
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = LOGO_FLASH_AFTER, .text = "D5:12 r:8",
                  .style = {.volume = 44, .vibrato_after = 4, .vibrato = 0x46, .echo_channel = LEAD_ECHO,
                            .echo_volume = 18}});
    // The hats leave four rows after the flash for the hit to ring and stop four rows before order
    // 5, where the fill begins.
    groove(song, band, {.kind = Groove::hats_only, .from = LOGO_FLASH_AFTER + 4, .to = at(5, 0) - 4});
    fill(song, band, {.to = at(5, 0), .rows = 4});
}

// Writes the complete theme from any start row and is used three times: after the title, for the
// tumble and for the face. It always writes all four orders and takes no notice of a scene that
// ends sooner; ice_and_face clears the surplus after the last two uses.
void theme(Song& song, const Band& band, Harmony& h, int start)
{
    // Sixteen bars of the main theme with the full band.
    h.add(start, 16, THEME_CHORDS);
    const int end = start + 4 * ROWS_PER_ORDER;
    groove(song, band, {.kind = Groove::four, .from = start, .to = end, .crash = true});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = start, .to = end, .steps = "R..R..O.R..5.O..",
                        .low = 38, .volume = 48});
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = start, .to = end, .low = 57, .high = 74,
                  .volume = 30});
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = start, .to = end,
                       .tones = {0, 2, 1, 3, 2, 4, 3, 1}, .every = 2, .low = 62, .volume = 22,
                       .echo_channel = ARP_ECHO});
    const MelodyStyle style{.volume = 46, .echo_channel = LEAD_ECHO, .echo_volume = 18};
    // melody returns the row after its last note, so the second half follows the first without a
    // position of its own. With 128 rows in the first half, second is start + 128.
    const int second = melody(song, {.channel = LEAD, .instrument = band.lead, .start = start, .text = THEME_FIRST,
                                     .style = style});
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = second, .text = THEME_SECOND, .style = style});
    // Adds crashes at bars 4, 8 and 12, the starts of the later orders. Bar 0 is left out because
    // the groove above is already asked for a crash there.
    for (int bar = 1; bar < 16; ++bar)
        if (bar % 4 == 0)
            hit(song, {.position = start + bar * 16, .channel = PERC, .instrument = band.crash, .volume = 40});
    fill(song, band, {.to = end, .rows = 4});
}

// Takes the music from the end of the theme at order 9 to the start of the trails: a short
// cadence, a break, the lights-out hits, the returning groove, the wobble tune and a thinning
// fade.
void rubber(Song& song, const Band& band, Harmony& h)
{
    // After the theme: its cadence, then the break before the lights go out (VOXEL_END_AFTER).
    h.add(at(9, 0), 16, "Dm Bb");
    // Two more chords of sixteen rows bring the harmony up to order 10.
    h.add(VOXEL_END_AFTER, 16, "Gm7 A7");
    groove(song, band, {.kind = Groove::four, .from = at(9, 0), .to = VOXEL_END_AFTER});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(9, 0), .to = VOXEL_END_AFTER,
                        .steps = "R..R..O.R..5.O..", .low = 38, .volume = 48});
    // The notes fill the 32 rows of the two chords, and the rest after them ends the last note as
    // the break begins.
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = at(9, 0), .text = "D5:16 F5:8 E5:8 r:4",
                  .style = {.volume = 46, .echo_channel = LEAD_ECHO, .echo_volume = 18}});
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = at(9, 0), .to = at(10, 32), .low = 57, .high = 74,
                  .volume = 34});
    hit(song, {.position = VOXEL_END_AFTER, .channel = PERC, .instrument = band.crash, .volume = 50});
    hit(song, {.position = VOXEL_END_AFTER, .channel = KICK, .instrument = band.kick, .volume = 60});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = VOXEL_END_AFTER, .to = at(10, 0),
                        .steps = "R.......R...R...", .low = 38, .volume = 44});
    groove(song, band, {.kind = Groove::hats_only, .from = VOXEL_END_AFTER, .to = at(10, 0) - 8});
    // A note on every row, twice as dense as the arpeggio of the theme, drives the break towards
    // order 10.
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = VOXEL_END_AFTER, .to = at(10, 0),
                       .tones = {0, 1, 2, 3, 4, 5, 4, 3}, .every = 1, .low = 60, .volume = 24});
    fill(song, band, {.to = at(10, 0), .rows = 8});

    // Lights out: every darkening colour gets its hit, on a Dm chord.
    h.add(at(10, 0), 32, "Dm");
    // The hits follow the cue list itself, so they move along when a lights-out row is changed. k
    // only shapes the accents.
    for (size_t k = 0; k < RUBBER_LIGHTS_OUT.size(); ++k) {
        int p = RUBBER_LIGHTS_OUT[k];
        hit(song, {.position = p, .channel = SNARE, .instrument = band.snare, .volume = 64});
        // The tom drops by one key every second hit: 67, 67, 66, 66 and so on. The cast keeps the
        // sum in int, since k is unsigned.
        hit(song, {.position = p, .channel = PERC, .instrument = band.tom, .key = 67 - static_cast<int>(k) / 2,
                   .volume = 54});
        // Every fourth kick is at full volume, which gives the run of hits a beat.
        hit(song, {.position = p, .channel = KICK, .instrument = band.kick, .volume = k % 4 == 0 ? 64 : 52});
        if (k % 2 == 0)
            hit(song, {.position = p, .channel = EXTRA, .instrument = band.minor_stab, .key = 62, .volume = 44});
    }
    // The crash shares PERC with the toms, so it waits four rows and lets the last tom be heard.
    // back() needs a list with at least one entry.
    hit(song, {.position = RUBBER_LIGHTS_OUT.back() + 4, .channel = PERC, .instrument = band.crash, .volume = 56});
    // One bass note per bar under the hits; the moving line returns at row 32 with the groove.
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(10, 0), .to = at(10, 32),
                        .steps = "R...............", .low = 38, .volume = 50});

    // The groove comes back, then the wobble (RUBBER_WOBBLE_AFTER) and the mirror (RUBBER_MIRROR_AFTER).
    h.add(at(10, 32), 16, "Bb C");
    groove(song, band, {.kind = Groove::four, .from = at(10, 32), .to = at(11, 0)});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(10, 32), .to = at(11, 0),
                        .steps = "R..R..O.R..5.O..", .low = 38, .volume = 48});
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = at(10, 32), .to = at(11, 0), .low = 57, .high = 74,
                  .volume = 30});
    fill(song, band, {.to = at(11, 0), .rows = 4});

    // Four chords give 64 rows from the wobble and two give 32 from the mirror, while the Dm of
    // the fade lasts 28. These lengths have to follow the distances between the cues.
    h.add(RUBBER_WOBBLE_AFTER, 16, "Gm A Dm C");
    h.add(RUBBER_MIRROR_AFTER, 16, "Bb C");
    h.add(RUBBER_FADE_AFTER, 28, "Dm");
    groove(song, band, {.kind = Groove::broken, .from = RUBBER_WOBBLE_AFTER, .to = RUBBER_FADE_AFTER, .crash = true});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = RUBBER_WOBBLE_AFTER, .to = RUBBER_FADE_AFTER,
                        .steps = "R.RO.R5.R.RO.R5.", .low = 38, .volume = 48});
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = RUBBER_WOBBLE_AFTER, .to = TRAILS_START_AT,
                  .low = 57, .high = 74, .volume = 30});
    // The tune has 96 rows of notes, as long as the six chords of wobble and mirror, and then a
    // rest that silences the last note when the fade starts.
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = RUBBER_WOBBLE_AFTER, .text = WOBBLE_TUNE,
                  .style = {.volume = 48, .vibrato_after = 2, .vibrato = 0x58, .echo_channel = LEAD_ECHO,
                            .echo_volume = 18}});
    // The mirror is marked by adding these chords on EXTRA, while bass, drums and tune carry on
    // from the wobble unchanged.
    chip_chords(song, h, {.channel = EXTRA, .instrument = band.chip, .from = RUBBER_MIRROR_AFTER,
                          .to = RUBBER_FADE_AFTER, .low = 62, .volume = 30});
    hit(song, {.position = RUBBER_MIRROR_AFTER, .channel = PERC, .instrument = band.crash, .volume = 50});

    // The picture fades: the band thins to the pad and a soft roll into the trails.
    hit(song, {.position = RUBBER_FADE_AFTER, .channel = PERC, .instrument = band.crash, .volume = 44});
    // The bass line has stopped at this row, so a single low note is struck and left to sound
    // under the fade.
    hit(song, {.position = RUBBER_FADE_AFTER, .channel = BASS, .instrument = band.bass, .key = 38, .volume = 40});
    groove(song, band, {.kind = Groove::hats_only, .from = RUBBER_FADE_AFTER, .to = RUBBER_END_AFTER});
    // The volume climbs by 3 a row from 12 and has no cap, unlike the roll in the title. It
    // reaches 63 on the eighteenth row, so the stretch between the two cues must be no longer than
    // that to stay within 64.
    for (int p = RUBBER_END_AFTER; p < TRAILS_START_AT; ++p)
        hit(song, {.position = p, .channel = SNARE, .instrument = band.snare,
                   .volume = 12 + (p - RUBBER_END_AFTER) * 3});
}

// Scores the trails scene in two ways at once: a loop places a drum hit on every entry of the cue
// list, and section calls put bass, pad, hats and tunes around those hits. It ends by writing a
// full theme from the tumble on, which ice_and_face later cuts.
void trails(Song& song, const Band& band, Harmony& h)
{
    // The trails start with bass and hats; the kick joins when the object turns.
    h.add(TRAILS_START_AT, 16, "Dm Bb Gm A");
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = TRAILS_START_AT, .to = at(15, 0),
                        .steps = "R..R..O.R..5.O..", .low = 38, .volume = 48});
    groove(song, band, {.kind = Groove::hats_only, .from = TRAILS_START_AT, .to = TRAILS_SPIN_AFTER});
    hit(song, {.position = TRAILS_START_AT, .channel = PERC, .instrument = band.crash, .volume = 50});
    groove(song, band, {.kind = Groove::four, .from = TRAILS_SPIN_AFTER, .to = at(15, 0)});
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = TRAILS_START_AT, .to = at(15, 0), .low = 57,
                  .high = 74, .volume = 28});

    // Every picture of the cue list flashes on a drum hit: the four bands on snare and tom, the
    // syncopated pictures on clap and stab, then a kick on every beat.
    h.add(at(14, 0), 16, "Dm C Bb A");
    // The position of a cue decides its drum, and the index i only sets the tom's pitch. The
    // branches test against rising limits, at(14, 0), at(15, 0) and TRAILS_SPRITE_BEFORE, so their
    // order matters.
    for (int i = 0; i < TRAILS_CUE_COUNT; ++i) {
        const TrailsCue& cue = TRAILS_CUES[static_cast<size_t>(i)];
        int p = cue.position;
        if (p < at(14, 0)) {
            hit(song, {.position = p, .channel = SNARE, .instrument = band.snare, .volume = 60});
            // Each cue lowers the tom by two keys: 64 for the first, 58 for the fourth.
            hit(song, {.position = p, .channel = PERC, .instrument = band.tom, .key = 64 - i * 2, .volume = 54});
        } else if (p < at(15, 0)) {
            hit(song, {.position = p, .channel = SNARE, .instrument = band.clap, .volume = 60});
            // The stab is given the harmony instead of a key, so the chords of order 14 have to be
            // added before this loop.
            stab(song, band, h, {.position = p, .volume = 46});
        } else if (p < TRAILS_SPRITE_BEFORE) {
            // Kicks on the first row of a bar are louder than the others. p counts from the start
            // of the song, which works because an order is four whole bars.
            hit(song, {.position = p, .channel = KICK, .instrument = band.kick, .volume = (p % 16 == 0) ? 64 : 50});
        } else {
            // Within each eight rows the cue on row 6 becomes the snare and any other a kick. Row
            // 1286, for example, is 160 * 8 + 6 and gets the snare, while row 1280 gets a kick.
            bool kick = (p % 8) != 6;
            hit(song, {.position = p, .channel = kick ? KICK : SNARE, .instrument = kick ? band.kick : band.snare,
                       .volume = 60});
            // The snare is thickened with a quiet tom on PERC, a channel this branch does not use
            // for kicks.
            if (!kick)
                hit(song, {.position = p, .channel = PERC, .instrument = band.tom, .key = 62, .volume = 40});
        }
    }

    // Four orders that add a layer each: flat, Gouraud, textured, textured Gouraud.
    const int layers = TRAILS_FILL_STEPS_AFTER[0];
    h.add(layers, 16, THEME_CHORDS);
    // No kick is written here, because the cue loop has already placed one on each picture of this
    // stretch. The clap can use SNARE since those cues touch KICK alone.
    drum_line(song, {.channel = SNARE, .instrument = band.clap, .from = layers, .to = TRAILS_SPRITE_BEFORE,
                     .steps = "....x.......x..."});
    drum_line(song, {.channel = HATS, .instrument = band.closed_hat, .from = layers, .to = TRAILS_SPRITE_BEFORE,
                     .steps = "g.x.g.x.g.x.g.xo"});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = layers, .to = TRAILS_SPRITE_BEFORE,
                        .steps = "R..R..O.R..5.O..", .low = 38, .volume = 48});
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = layers, .to = TRAILS_SPRITE_BEFORE, .low = 57,
                  .high = 74, .volume = 28});
    // A crash marks the row on which each new layer begins.
    for (int step : TRAILS_FILL_STEPS_AFTER)
        hit(song, {.position = step, .channel = PERC, .instrument = band.crash, .volume = 46});
    const MelodyStyle style{.volume = 44, .echo_channel = LEAD_ECHO, .echo_volume = 18};
    // The first half of the theme lasts two orders, so it spans the second and third layers and
    // ends where the second half enters with the fourth.
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = TRAILS_FILL_STEPS_AFTER[1], .text = THEME_FIRST,
                  .style = style});
    // The third layer brings in two voices together, chip chords on EXTRA and the arpeggio on ARP.
    chip_chords(song, h, {.channel = EXTRA, .instrument = band.chip, .from = TRAILS_FILL_STEPS_AFTER[2],
                          .to = TRAILS_SPRITE_BEFORE, .low = 62, .volume = 26});
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = TRAILS_FILL_STEPS_AFTER[2],
                       .to = TRAILS_SPRITE_BEFORE, .tones = {0, 2, 4, 2}, .every = 2, .low = 62, .volume = 22,
                       .echo_channel = ARP_ECHO});
    // These 128 rows are twice the length of the last layer, so the tune carries on through the
    // sprite's order, which has no lead of its own.
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = TRAILS_FILL_STEPS_AFTER[3], .text = THEME_SECOND,
                  .style = style});

    // The sprite's last order: kick, kick, snare in every eight rows.
    h.add(TRAILS_SPRITE_BEFORE, 16, "Gm A Dm A");
    // Only the hats are written here; kick, snare and tom come from the cue loop. The strings for
    // hats and bass are eight characters long, like the figure in the drums.
    drum_line(song, {.channel = HATS, .instrument = band.closed_hat, .from = TRAILS_SPRITE_BEFORE,
                     .to = TRAILS_RETURN_AFTER, .steps = "x.x.x.x."});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = TRAILS_SPRITE_BEFORE,
                        .to = TRAILS_RETURN_AFTER, .steps = "R...R.O.", .low = 38, .volume = 50});
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = TRAILS_SPRITE_BEFORE, .to = TRAILS_RETURN_AFTER,
                  .low = 57, .high = 74, .volume = 30});
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = TRAILS_SPRITE_BEFORE,
                       .to = TRAILS_RETURN_AFTER, .tones = {0, 1, 2, 3}, .every = 1, .low = 62, .volume = 20});

    // Breakdown when the object returns; the grey palette brings a new colour; the turn brings a half-time
    // beat, the tumble the full theme.
    h.add(TRAILS_RETURN_AFTER, 32, "Dm9");
    // The Dm9 before it lasts 32 rows; these two chords add another 32 and lead to the turn.
    h.add(TRAILS_GREY_AFTER, 16, "Bbmaj7 A7sus4");
    hit(song, {.position = TRAILS_RETURN_AFTER, .channel = PERC, .instrument = band.crash, .volume = 56});
    hit(song, {.position = TRAILS_RETURN_AFTER, .channel = KICK, .instrument = band.kick, .volume = 64});
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = TRAILS_RETURN_AFTER, .to = TRAILS_TURN_AFTER,
                  .low = 57, .high = 74, .volume = 38});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = TRAILS_RETURN_AFTER, .to = TRAILS_TURN_AFTER,
                        .steps = "R...............", .low = 38, .volume = 44});
    // Three bell notes climb through the breakdown, key 74 here, then 77 and 81. The last one
    // falls on the grey palette.
    hit(song, {.position = TRAILS_RETURN_AFTER + 8, .channel = EXTRA, .instrument = band.bell, .key = 74,
               .volume = 40});
    hit(song, {.position = TRAILS_RETURN_AFTER + 20, .channel = EXTRA, .instrument = band.bell, .key = 77,
               .volume = 34});
    hit(song, {.position = TRAILS_GREY_AFTER, .channel = EXTRA, .instrument = band.bell, .key = 81, .volume = 44});
    hit(song, {.position = TRAILS_GREY_AFTER, .channel = PERC, .instrument = band.crash, .volume = 40});
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = TRAILS_GREY_AFTER, .to = TRAILS_TURN_AFTER,
                       .tones = {0, 2, 4, 5, 4, 2}, .every = 2, .low = 62, .volume = 26, .echo_channel = ARP_ECHO});
    // The hats enter with the A7sus4, sixteen rows after the palette change, as a first sign of
    // the beat to come.
    groove(song, band, {.kind = Groove::hats_only, .from = TRAILS_GREY_AFTER + 16, .to = TRAILS_TURN_AFTER});

    h.add(TRAILS_TURN_AFTER, 16, "Dm Bb Gm A");
    groove(song, band, {.kind = Groove::half, .from = TRAILS_TURN_AFTER, .to = TRAILS_TUMBLE_AFTER, .crash = true});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = TRAILS_TURN_AFTER, .to = TRAILS_TUMBLE_AFTER,
                        .steps = "R.....R...O.....", .low = 38, .volume = 48});
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = TRAILS_TURN_AFTER, .to = TRAILS_TUMBLE_AFTER,
                  .low = 57, .high = 74, .volume = 32});
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = TRAILS_TURN_AFTER, .to = TRAILS_TUMBLE_AFTER,
                       .tones = {0, 2, 4, 5, 4, 2}, .every = 2, .low = 62, .volume = 24, .echo_channel = ARP_ECHO});
    // The phrase starts on the third of the four chords and lasts 32 rows, so its C#5 sounds over
    // the A chord and its rest ends the section.
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = TRAILS_TURN_AFTER + 32,
                  .text = "F5:8 E5:4 D5:4 C#5:12 r:4",
                  .style = {.volume = 38, .echo_channel = LEAD_ECHO, .echo_volume = 16}});
    fill(song, band, {.to = TRAILS_TUMBLE_AFTER, .rows = 8});

    // The theme is written in full although the scene ends sooner. This has to happen before
    // ice_and_face, which clears everything from TRAILS_END_AFTER on.
    theme(song, band, h, TRAILS_TUMBLE_AFTER);
}

// Scores the last two scenes. Each half first wipes what the previous theme left behind its cue
// and then writes new music from there, so this function has to run after trails; otherwise the
// tumble's theme would land on top of the ice music.
void ice_and_face(Song& song, const Band& band, Harmony& h)
{
    // The tumble's theme is cut short where the ice scene begins: from here on the scenes keep their own
    // time (the ice scene about 57 s, then the face until FACE_END_AFTER).
    const int ice = TRAILS_END_AFTER;
    // Notes and chords are kept apart, so both have to go: clear_rows empties the pattern rows,
    // and the cut below removes the old harmony that the new parts would otherwise still meet.
    clear_rows(song, ice, song.rows());
    h.cut(ice);
    // A pickup of 28 rows holds the first chord until order 24, where the regular 32-row changes
    // begin.
    h.add(ice, 28, "Bbmaj7");
    // Fourteen chords of 32 rows are 448 rows, seven orders, so cold is at(31, 0). The face's
    // theme starts at that row.
    const int cold = h.add(at(24, 0), 32, "Bbmaj7 Gm9 Dm9 A7sus4 Bbmaj7 Gm9 Dm9 A7sus4 Bbmaj7 Gm9 Dm9 C Bbmaj7 A7");
    hit(song, {.position = ice, .channel = PERC, .instrument = band.crash, .volume = 54});
    hit(song, {.position = ice, .channel = KICK, .instrument = band.kick, .volume = 60});
    hit(song, {.position = ice, .channel = EXTRA, .instrument = band.bell, .key = 81, .volume = 50});
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = ice, .to = cold, .low = 57, .high = 76,
                  .volume = 36});
    // The bass keeps out of the first full order and then strikes once per 32-row chord.
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(25, 0), .to = cold,
                        .steps = "R...............................", .low = 38, .volume = 36});
    arpeggio(song, h, {.channel = ARP, .instrument = band.bell, .from = at(24, 0), .to = at(28, 0),
                       .tones = {0, 2, 4, 5, 3, 1}, .every = 4, .low = 74, .volume = 26, .echo_channel = ARP_ECHO,
                       .echo_delay = 6});
    // ARP passes from the bells to the pluck at order 28, and the notes come twice as often, on
    // the same row as the pulse enters.
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = at(28, 0), .to = cold,
                       .tones = {0, 2, 4, 5, 4, 2, 3, 1}, .every = 2, .low = 62, .volume = 24,
                       .echo_channel = ARP_ECHO});
    // Two phrases of 128 rows take the bell tune from order 25 to order 29, where the lead
    // instrument takes over the channel.
    melody(song, {.channel = LEAD, .instrument = band.bell, .start = at(25, 0),
                  .text = "D6:8 C6:8 A5:16 Bb5:8 A5:8 F5:16 A5:8 G5:8 F5:8 E5:8 D5:24 r:8 "
                          "D6:8 C6:8 A5:16 Bb5:8 A5:8 D6:16 C6:8 A5:8 F5:8 G5:8 A5:32",
                  .style = {.volume = 40, .vibrato_after = 0}});
    groove(song, band, {.kind = Groove::hats_only, .from = at(27, 0), .to = at(28, 0)});
    groove(song, band, {.kind = Groove::pulse, .from = at(28, 0), .to = cold});
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = at(29, 0),
                  .text = "A4:8 D5:8 F5:16 E5:8 D5:8 C5:16 D5:8 F5:8 A5:16 G5:8 E5:8 C#5:16 "
                          "A4:8 D5:8 F5:16 E5:8 D5:8 C5:16 Bb4:8 D5:8 G5:16 A5:28 r:4",
                  .style = {.volume = 40, .echo_channel = LEAD_ECHO, .echo_volume = 16}});
    fill(song, band, {.to = cold, .rows = 8});

    // The face: the theme once more, ending on the wash-out.
    theme(song, band, h, cold);
    // The theme would run on to order 35, so it is wiped from the wash-out in the same way as the
    // tumble's was.
    clear_rows(song, FACE_END_AFTER, song.rows());
    h.cut(FACE_END_AFTER);
    // Two 64-row chords cover 128 rows, so FACE_END_AFTER has to lie within the last two orders
    // for the Dm to last to the end of the song.
    h.add(FACE_END_AFTER, 64, "Dm Dm");
    hit(song, {.position = FACE_END_AFTER, .channel = KICK, .instrument = band.kick, .volume = 64});
    hit(song, {.position = FACE_END_AFTER, .channel = PERC, .instrument = band.crash, .volume = 64});
    hit(song, {.position = FACE_END_AFTER, .channel = EXTRA, .instrument = band.minor_stab, .key = 62, .volume = 60});
    hit(song, {.position = FACE_END_AFTER, .channel = BASS, .instrument = band.bass, .key = 38, .volume = 52});
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = FACE_END_AFTER, .to = song.rows(), .low = 57,
                  .high = 74, .volume = 44});
    // One note of 48 rows, the same length as the fades of LEAD and its echo below.
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = FACE_END_AFTER, .text = "D5:48",
                  .style = {.volume = 44, .vibrato_after = 8, .vibrato = 0x24, .echo_channel = LEAD_ECHO,
                            .echo_volume = 16}});
    arpeggio(song, h, {.channel = ARP, .instrument = band.bell, .from = FACE_END_AFTER + 16, .to = FACE_END_AFTER + 48,
                       .tones = {0, 1, 2, 3, 4, 5}, .every = 4, .low = 74, .volume = 26});
    // Every start_volume in these fades equals the level its channel was given above: 44 for pad
    // and lead, 16 for the echo, 52 for the bass. Change them in pairs, or the level jumps two
    // rows into the chord.
    for (int ch : PADS)
        fade(song, {.channel = ch, .from = FACE_END_AFTER + 2, .to = song.rows(), .start_volume = 44, .end_volume = 0});
    fade(song, {.channel = LEAD, .from = FACE_END_AFTER + 2, .to = FACE_END_AFTER + 48, .start_volume = 44,
                .end_volume = 0});
    // The echo sits on a channel of its own and needs its own fade, or it would go on sounding
    // after the lead has gone.
    fade(song, {.channel = LEAD_ECHO, .from = FACE_END_AFTER + 2, .to = FACE_END_AFTER + 48, .start_volume = 16,
                .end_volume = 0});
    // Bass and pad fade right up to the last row, so the song ends in silence.
    fade(song, {.channel = BASS, .from = FACE_END_AFTER + 2, .to = song.rows(), .start_volume = 52, .end_volume = 0});
}

}  // namespace

// Runs the sections in the order they are heard, all writing into one song and one harmony. The
// order is more than a matter of style: ice_and_face clears the end of what trails wrote, and
// title_drop continues from the row where the intro's chords stop.
Song compose_opening()
{
    Song song("Kestle opening", ORDERS, band_pan());
    Sound sound;
    // The sound settings stay at their defaults here, while the morph and the finale change theirs
    // before this call.
    const Band band = add_band(song, sound);
    Harmony h;
    intro(song, band, h);
    title_drop(song, band, h);
    // The theme covers orders 5 to 8, and rubber continues at at(9, 0).
    theme(song, band, h, at(5, 0));
    rubber(song, band, h);
    trails(song, band, h);
    ice_and_face(song, band, h);
    return song;
}

}  // namespace forge

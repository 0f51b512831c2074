// "THINGS.S3M": the morph part's music, E minor. Every phrase is sixteen rows, one morph; the part ends
// when the thirteenth order is reached, and the twelfth carries the closing cadence under the fade.
#include "tools/forge/music/band.h"
#include "parts/cues.h"

namespace forge {
namespace {

constexpr int ORDERS = MORPH_END_ORDER + 1;  // the last order is only reached, to end the part
// One chord lasts one morph, so the chord changes follow the pictures.
constexpr int BAR = MORPH_ROWS_PER_MORPH;

// Eight chords of one bar each, two orders in all. The fourth is B7sus4 and the eighth B7,
// matching the F#5 and D#5 on which the halves of the first tune end.
const char* HOME = "Em9 Cmaj7 Am9 B7sus4 Em9 Cmaj7 Am9 B7";
const char* AWAY = "Cmaj7 D Bm7 Em9 Am9 D G B7";

// The first tune's answer also closes the part on its own.
const char* TUNE_A_ANSWER = "B4:4 E5:4 F#5:4 G5:4 B5:6 A5:2 G5:4 E5:4 C5:4 E5:4 G5:4 A5:4 F#5:8 D#5:4 r:4";
// Two halves of sixty-four rows, 128 together, the length of HOME. Being a std::string, it is
// built during static initialisation, so compose_morph must not be called from another file's
// static initialiser.
const std::string TUNE_A =
    std::string("B4:4 E5:4 F#5:4 G5:4 G5:6 E5:2 B4:8 C5:4 E5:4 A5:6 G5:2 F#5:12 r:4 ") + TUNE_A_ANSWER;
// 128 rows as well, to fit one pass of AWAY.
const char* TUNE_B =
    "G5:8 E5:4 C5:4 F#5:8 D5:4 A4:4 B4:4 D5:4 F#5:4 A5:4 G5:12 r:4 "
    "E5:4 A5:4 C6:4 B5:4 A5:8 F#5:8 G5:4 D5:4 B4:4 D5:4 D#5:12 r:4";

}  // namespace

// Builds the part section by section. p carries the end of the chords added so far: each add
// returns the row after its last chord, and the next one starts there. The other parts use fixed
// at(...) positions, so a chord list of another length would move the later harmony away from its
// drums and tunes.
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
    // The octave-up repeat in order 7 sets its own style and has no echo; the other LEAD melodies
    // use this one.
    const MelodyStyle lead{.volume = 44, .echo_channel = LEAD_ECHO, .echo_volume = 18};

    // 0: the first picture fades up over the pad and a soft arpeggio.
    int p = h.add(at(0, 0), BAR, "Em9 Cmaj7 Am9 Bm7");
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = 0, .to = at(11, 0), .low = 55, .high = 72,
                  .volume = 32});
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = 0, .to = at(1, 0), .tones = {0, 2, 4, 2, 1, 3},
                       .every = 2, .low = 59, .volume = 24, .echo_channel = ARP_ECHO});
    // The hats enter halfway through the order, with the third chord.
    groove(song, band, {.kind = Groove::hats_only, .from = at(0, 32), .to = at(1, 0)});

    // 1-4: the groove, then the first tune.
    p = h.add(p, BAR, HOME);
    // The second pass brings p to at(5, 0): 64 rows of opening plus twice 128 make 320. The first
    // tune lies over this pass.
    p = h.add(p, BAR, HOME);
    groove(song, band, {.kind = Groove::shuffle, .from = at(1, 0), .to = at(5, 0), .crash = true});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(1, 0), .to = at(5, 0),
                        .steps = "R..R.O..R.R..5..", .low = 40, .volume = 48});
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = at(1, 0), .to = at(5, 0),
                       .tones = {0, 2, 4, 2}, .every = 4, .low = 59, .volume = 22, .echo_channel = ARP_ECHO});
    // Starting at order 3 with 128 rows, the tune ends where the section does, at order 5.
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = at(3, 0), .text = TUNE_A, .style = lead});
    for (int o = 1; o < 5; ++o)
        hit(song, {.position = at(o, 0), .channel = PERC, .instrument = band.crash, .volume = 40});
    fill(song, band, {.to = at(5, 0), .rows = 4});

    // 5-6: away from home, with tracker chords.
    p = h.add(p, BAR, AWAY);
    groove(song, band, {.kind = Groove::broken, .from = at(5, 0), .to = at(7, 0), .crash = true});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(5, 0), .to = at(7, 0),
                        .steps = "R.R..RO.R.5..R.b", .low = 40, .volume = 48});
    // EXTRA changes hands from section to section: chip chords here, bells in orders 7 to 10, chip
    // chords in 11 and bells again in 12. The ranges must not overlap, since a tracker channel
    // plays one note at a time.
    chip_chords(song, h, {.channel = EXTRA, .instrument = band.chip, .from = at(5, 0), .to = at(7, 0), .low = 60,
                          .volume = 28});
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = at(5, 0), .text = TUNE_B, .style = lead});
    fill(song, band, {.to = at(7, 0), .rows = 8});

    // 7-8: home again, the tune an octave up with bells.
    p = h.add(p, BAR, HOME);
    groove(song, band, {.kind = Groove::shuffle, .from = at(7, 0), .to = at(9, 0), .crash = true});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(7, 0), .to = at(9, 0),
                        .steps = "R..R.O..R.R..5..", .low = 40, .volume = 48});
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = at(7, 0), .to = at(9, 0),
                       .tones = {0, 2, 4, 5, 4, 2}, .every = 2, .low = 59, .volume = 22, .echo_channel = ARP_ECHO});
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = at(7, 0), .text = TUNE_A,
                  .style = {.volume = 42, .transpose = 12}});
    // The bells play in unison with the lead, as both add 12 to the same text. Change the two
    // transpose values together.
    melody(song, {.channel = EXTRA, .instrument = band.bell, .start = at(7, 0), .text = TUNE_A,
                  .style = {.volume = 26, .vibrato_after = 0, .transpose = 12}});

    // 9-10: a breakdown of pad, bells and a half-time beat.
    p = h.add(p, BAR, "Am9 Bm7 Cmaj7 D Am9 Bm7 Cmaj7 B7sus4");
    hit(song, {.position = at(9, 0), .channel = PERC, .instrument = band.crash, .volume = 48});
    // The beat waits for row 32, so the first half of the breakdown has only the crash for drums.
    groove(song, band, {.kind = Groove::half, .from = at(9, 32), .to = at(11, 0)});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(9, 0), .to = at(11, 0),
                        .steps = "R...............", .low = 40, .volume = 44});
    // ARP is silent in orders 9 and 10, which leaves ARP_ECHO free for the echo of the bells.
    arpeggio(song, h, {.channel = EXTRA, .instrument = band.bell, .from = at(9, 0), .to = at(11, 0),
                       .tones = {0, 2, 4, 3, 1, 2}, .every = 4, .low = 71, .volume = 28, .echo_channel = ARP_ECHO,
                       .echo_delay = 6});
    // These notes add up to 64 rows, so the lead is finished when the first tune returns at order
    // 11.
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = at(10, 0),
                  .text = "C5:8 E5:8 F#5:16 G5:8 E5:8 D#5:12 r:4", .style = lead});
    fill(song, band, {.to = at(11, 0), .rows = 8});

    // 11: the first tune with the full band.
    p = h.add(p, BAR, "Em9 Cmaj7 Am9 B7");
    groove(song, band, {.kind = Groove::shuffle, .from = at(11, 0), .to = at(12, 0), .crash = true});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(11, 0), .to = at(12, 0),
                        .steps = "R..R.O..R.R..5..", .low = 40, .volume = 48});
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = at(11, 0), .to = at(12, 0),
                       .tones = {0, 2, 4, 5, 4, 2}, .every = 2, .low = 59, .volume = 22, .echo_channel = ARP_ECHO});
    chip_chords(song, h, {.channel = EXTRA, .instrument = band.chip, .from = at(11, 0), .to = at(12, 0), .low = 60,
                          .volume = 24});
    // The answer alone is 64 rows long and fits the four chords of this order.
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = at(11, 0), .text = TUNE_A_ANSWER, .style = lead});

    // 12: the closing cadence under the fade, resolving on the third phrase and ringing out.
    p = h.add(p, BAR, "Cmaj7 D Em9 Em9");
    // One chord of 64 rows covers the whole last order, so Em9 sounds on while the fades finish.
    h.add(p, 64, "Em9");
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = at(11, 0), .to = at(14, 0) - 1, .low = 55,
                  .high = 72, .volume = 32});
    // Drums and bass line stop at row 32, the first row of the Em9; the single hits below take
    // over on that row.
    groove(song, band, {.kind = Groove::shuffle, .from = at(12, 0), .to = at(12, 32)});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(12, 0), .to = at(12, 32),
                        .steps = "R..R.O..R.R..5..", .low = 40, .volume = 48});
    // The first four notes fill the 32 rows of Cmaj7 and D, so the long B5 begins together with
    // the resolution.
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = at(12, 0), .text = "G5:8 E5:8 F#5:8 A5:8 B5:32",
                  .style = lead});
    hit(song, {.position = at(12, 32), .channel = KICK, .instrument = band.kick, .volume = 60});
    hit(song, {.position = at(12, 32), .channel = PERC, .instrument = band.crash, .volume = 52});
    // A single bass note, left to ring and faded below, replaces the bass line.
    hit(song, {.position = at(12, 32), .channel = BASS, .instrument = band.bass, .key = 40, .volume = 48});
    arpeggio(song, h, {.channel = EXTRA, .instrument = band.bell, .from = at(12, 32), .to = at(13, 0),
                       .tones = {0, 2, 4, 5}, .every = 4, .low = 71, .volume = 26});
    // Each start_volume repeats the volume its notes were played at: 32 for the pad, 48 for the
    // bass and 44 for the lead. If one is changed without the other, the level jumps where the
    // fade begins. The fades start at least two rows after the chord, so its attack is heard at
    // full level.
    for (int ch : PADS)
        fade(song, {.channel = ch, .from = at(12, 34), .to = at(14, 0) - 1, .start_volume = 32, .end_volume = 0});
    fade(song, {.channel = BASS, .from = at(12, 34), .to = at(13, 32), .start_volume = 48, .end_volume = 0});
    // The lead starts to fade last and is silent first, after 40 rows, which leaves the end to pad
    // and bass.
    fade(song, {.channel = LEAD, .from = at(12, 40), .to = at(13, 16), .start_volume = 44, .end_volume = 0});
    return song;
}

}  // namespace forge

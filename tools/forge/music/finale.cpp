// "NAX.S3M": the finale under the road, the seagulls and the credits, F major and calm. It runs about
// three and a half minutes and its last bar leads back into its first, since the full-screen program
// loops it.
#include "tools/forge/music/band.h"
#include "parts/cues.h"

namespace forge {
namespace {

// The sections below have to add up to this count. home fills orders 0 to 7 and 12 to 17, away
// fills 8 to 11 and 18 to 21, and the last drum section stops at at(22, 0), the end of the song.
constexpr int ORDERS = 22;

// Four chords of sixteen rows fill one order of sixty-four, so this progression can be repeated
// order by order.
const char* HOME = "Fmaj7 Dm7 Bbmaj7 C7sus4";
// Eight chords of sixteen rows fill two orders. The closing C7sus4 leads back to Fmaj7 both times:
// into order 12, and from order 21 round the loop into order 0.
const char* AWAY = "Dm7 Am7 Bbmaj7 Fmaj7 Gm7 Am7 Bbmaj7 C7sus4";

// Each entry is a note and its length in rows, with r for a rest. Every bar adds up to sixteen, as
// in A4:8 C5:4 F5:4, and each quoted line to sixty-four, so the tune lasts four orders. An edit
// that breaks a sum shifts the rest against the chords.
const char* TUNE_A =
    "A4:8 C5:4 F5:4 E5:8 D5:4 A4:4 D5:6 C5:2 Bb4:4 A4:4 G4:12 r:4 "
    "A4:8 C5:4 F5:4 G5:6 F5:2 E5:4 D5:4 F5:6 E5:2 D5:4 C5:4 C5:12 r:4 "
    "A5:8 G5:4 F5:4 E5:6 D5:2 C5:8 D5:4 F5:4 A5:4 G5:4 G5:12 r:4 "
    "A5:6 G5:2 F5:4 C5:4 D5:8 A4:8 Bb4:4 D5:4 F5:4 E5:4 F5:12 r:4";
// Also 256 rows, which is two passes of AWAY.
const char* TUNE_B =
    "F5:8 E5:4 D5:4 C5:8 E5:8 D5:4 F5:4 A5:6 G5:2 A5:12 r:4 "
    "Bb5:6 A5:2 G5:4 D5:4 C5:4 E5:4 A5:8 F5:4 D5:4 Bb4:4 D5:4 C5:12 r:4 "
    "D5:4 F5:4 A5:8 G5:4 E5:4 C5:8 F5:4 G5:4 A5:4 Bb5:4 C6:12 r:4 "
    "Bb5:8 A5:4 G5:4 A5:8 E5:8 D5:6 F5:2 A5:4 G5:4 G5:12 r:4";

void home(Harmony& h, int from, int orders)
{
    for (int i = 0; i < orders; ++i)
        h.add(from + i * ROWS_PER_ORDER, 16, HOME);
}

// The range has to be an even number of orders, because a pass of AWAY covers two. With from =
// at(8, 0) and orders = 4 the passes start at orders 8 and 10; an odd count would run one order
// past its range.
void away(Harmony& h, int from, int orders)
{
    for (int i = 0; i < orders; i += 2)
        h.add(from + i * ROWS_PER_ORDER, 16, AWAY);
}

}  // namespace

Song compose_finale()
{
    Song song("Kestle finale", ORDERS, band_pan());
    song.tempo = 100;  // calmer than the show's scenes; nothing here waits on the music
    Sound sound;
    sound.kick_punch = 0.5;
    sound.pad_wave = Wave::triangle;
    sound.pad_cutoff = 2400.0;
    sound.lead_wave = Wave::organ;
    sound.lead_cutoff = 4000.0;
    sound.bass_wave = Wave::triangle;
    sound.bass_cutoff = 1200.0;
    sound.pluck_wave = Wave::triangle;
    sound.pluck_brightness = 0.3;
    // The sound settings go in before this call, which turns them into the instruments the parts
    // below pick from band.
    const Band band = add_band(song, sound);
    Harmony h;
    // All four LEAD melodies share this style, so a change here keeps both tunes alike.
    const MelodyStyle lead{.volume = 42, .vibrato_after = 8, .vibrato = 0x23, .echo_channel = LEAD_ECHO,
                           .echo_volume = 16};

    // The whole progression is laid down first, because the single pad call after it reads the
    // chords from the first row to the last.
    home(h, at(0, 0), 8);
    away(h, at(8, 0), 4);
    home(h, at(12, 0), 6);
    away(h, at(18, 0), 4);
    pad(song, h, {.channels = PADS, .instrument = band.pad, .from = 0, .to = song.rows(), .low = 53, .high = 72,
                  .volume = 34});

    // 0-1: the opening (and the place the loop returns to): pad, soft keys and a pulse.
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = at(0, 0), .to = at(8, 0),
                       .tones = {0, 2, 4, 5, 4, 2, 3, 1}, .every = 2, .low = 60, .volume = 28,
                       .echo_channel = ARP_ECHO});
    // The pulse and the sparse bass stop at order 2, while the arpeggio started above runs on to
    // order 8 and joins the opening to the first tune.
    groove(song, band, {.kind = Groove::pulse, .from = at(0, 0), .to = at(2, 0)});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(0, 0), .to = at(2, 0),
                        .steps = "R...............", .low = 41, .volume = 40});

    // 2-7: the beat and the first tune.
    groove(song, band, {.kind = Groove::half, .from = at(2, 0), .to = at(8, 0), .crash = true});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(2, 0), .to = at(8, 0),
                        .steps = "R.....R.5...O...", .low = 41, .volume = 44});
    // The tune starts two orders after the beat and lasts four, so it ends exactly at order 8,
    // where the progression changes.
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = at(4, 0), .text = TUNE_A, .style = lead});
    // A fill is given its end, not its start: these are the four rows just before order 8.
    fill(song, band, {.to = at(8, 0), .rows = 4});

    // 8-11: the second tune over the second progression.
    groove(song, band, {.kind = Groove::shuffle, .from = at(8, 0), .to = at(12, 0), .crash = true});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(8, 0), .to = at(12, 0),
                        .steps = "R.....R.5...O.R.", .low = 41, .volume = 44});
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = at(8, 0), .to = at(12, 0),
                       .tones = {0, 2, 4, 2}, .every = 4, .low = 60, .volume = 24, .echo_channel = ARP_ECHO});
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = at(8, 0), .text = TUNE_B, .style = lead});

    // 12-13: a breakdown of pad and bells.
    hit(song, {.position = at(12, 0), .channel = PERC, .instrument = band.crash, .volume = 40});
    // The bells borrow ARP_ECHO, which is free because no arpeggio plays on ARP in orders 12 and
    // 13.
    arpeggio(song, h, {.channel = EXTRA, .instrument = band.bell, .from = at(12, 0), .to = at(14, 0),
                       .tones = {0, 2, 4, 5, 3, 1}, .every = 4, .low = 72, .volume = 28, .echo_channel = ARP_ECHO,
                       .echo_delay = 6});
    // The step string has thirty-two characters, twice the usual length, so the bass strikes half
    // as often as in the opening.
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(12, 0), .to = at(14, 0),
                        .steps = "R...............................", .low = 41, .volume = 38});
    groove(song, band, {.kind = Groove::hats_only, .from = at(13, 0), .to = at(14, 0)});
    fill(song, band, {.to = at(14, 0), .rows = 4});

    // 14-17: the first tune again, the keys doubling it an octave up.
    groove(song, band, {.kind = Groove::half, .from = at(14, 0), .to = at(18, 0), .crash = true});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(14, 0), .to = at(18, 0),
                        .steps = "R.....R.5...O...", .low = 41, .volume = 44});
    arpeggio(song, h, {.channel = ARP, .instrument = band.pluck, .from = at(14, 0), .to = at(18, 0),
                       .tones = {0, 2, 4, 5, 4, 2, 3, 1}, .every = 2, .low = 60, .volume = 22,
                       .echo_channel = ARP_ECHO});
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = at(14, 0), .text = TUNE_A, .style = lead});
    // The bells use the same text and start as the lead, with 12 semitones added, so any edit to
    // TUNE_A reaches both voices.
    melody(song, {.channel = EXTRA, .instrument = band.bell, .start = at(14, 0), .text = TUNE_A,
                  .style = {.volume = 22, .vibrato_after = 0, .transpose = 12}});

    // 18-21: the second tune with the shuffle; the last chord turns back to the first.
    groove(song, band, {.kind = Groove::shuffle, .from = at(18, 0), .to = at(22, 0), .crash = true});
    bass_line(song, h, {.channel = BASS, .instrument = band.bass, .from = at(18, 0), .to = at(22, 0),
                        .steps = "R.....R.5...O.R.", .low = 41, .volume = 44});
    // The chords take over ARP, where the arpeggio ended at order 18, so the channel still carries
    // one part at a time.
    chip_chords(song, h, {.channel = ARP, .instrument = band.chip, .from = at(18, 0), .to = at(22, 0), .low = 60,
                          .volume = 18});
    melody(song, {.channel = LEAD, .instrument = band.lead, .start = at(18, 0), .text = TUNE_B, .style = lead});
    // These last four rows of the song lead into order 0 when the module loops.
    fill(song, band, {.to = at(22, 0), .rows = 4});
    return song;
}

}  // namespace forge

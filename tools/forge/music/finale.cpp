// "NAX.S3M": the finale under the road, the seagulls and the credits, F major and calm. It runs about
// three and a half minutes and its last bar leads back into its first, since the full-screen program
// loops it.
#include "tools/forge/music/band.h"
#include "parts/cues.h"

namespace {

constexpr int ORDERS = 22;

int at(int order, int row)
{
    return song_position(order, row);
}

const char* HOME = "Fmaj7 Dm7 Bbmaj7 C7sus4";
const char* AWAY = "Dm7 Am7 Bbmaj7 Fmaj7 Gm7 Am7 Bbmaj7 C7sus4";

const char* TUNE_A =
    "A4:8 C5:4 F5:4 E5:8 D5:4 A4:4 D5:6 C5:2 Bb4:4 A4:4 G4:12 r:4 "
    "A4:8 C5:4 F5:4 G5:6 F5:2 E5:4 D5:4 F5:6 E5:2 D5:4 C5:4 C5:12 r:4 "
    "A5:8 G5:4 F5:4 E5:6 D5:2 C5:8 D5:4 F5:4 A5:4 G5:4 G5:12 r:4 "
    "A5:6 G5:2 F5:4 C5:4 D5:8 A4:8 Bb4:4 D5:4 F5:4 E5:4 F5:12 r:4";
const char* TUNE_B =
    "F5:8 E5:4 D5:4 C5:8 E5:8 D5:4 F5:4 A5:6 G5:2 A5:12 r:4 "
    "Bb5:6 A5:2 G5:4 D5:4 C5:4 E5:4 A5:8 F5:4 D5:4 Bb4:4 D5:4 C5:12 r:4 "
    "D5:4 F5:4 A5:8 G5:4 E5:4 C5:8 F5:4 G5:4 A5:4 Bb5:4 C6:12 r:4 "
    "Bb5:8 A5:4 G5:4 A5:8 E5:8 D5:6 F5:2 A5:4 G5:4 G5:12 r:4";

void home(Harmony& h, int from, int orders)
{
    for (int i = 0; i < orders; ++i)
        h.add(from + i * 64, 16, HOME);
}

void away(Harmony& h, int from, int orders)
{
    for (int i = 0; i < orders; i += 2)
        h.add(from + i * 64, 16, AWAY);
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
    const Band band = add_band(song, sound);
    Harmony h;
    const std::vector<int> pads = {PAD1, PAD2, PAD3};
    MelodyStyle lead{42, 8, 0x23, LEAD_ECHO, 3, 16};

    home(h, at(0, 0), 8);
    away(h, at(8, 0), 4);
    home(h, at(12, 0), 6);
    away(h, at(18, 0), 4);
    pad(song, pads, band.pad, 0, song.rows(), h, 53, 72, 34);

    // 0-1: the opening (and the place the loop returns to): pad, soft keys and a pulse.
    arpeggio(song, ARP, band.pluck, at(0, 0), at(8, 0), h, {0, 2, 4, 5, 4, 2, 3, 1}, 2, 60, 28, ARP_ECHO, 3);
    groove(song, band, at(0, 0), at(2, 0), Groove::pulse);
    bass_line(song, BASS, band.bass, at(0, 0), at(2, 0), h, "R...............", 41, 40);

    // 2-7: the beat and the first tune.
    groove(song, band, at(2, 0), at(8, 0), Groove::half, true);
    bass_line(song, BASS, band.bass, at(2, 0), at(8, 0), h, "R.....R.5...O...", 41, 44);
    melody(song, LEAD, band.lead, at(4, 0), TUNE_A, lead);
    fill(song, band, at(8, 0), 4);

    // 8-11: the second tune over the second progression.
    groove(song, band, at(8, 0), at(12, 0), Groove::shuffle, true);
    bass_line(song, BASS, band.bass, at(8, 0), at(12, 0), h, "R.....R.5...O.R.", 41, 44);
    arpeggio(song, ARP, band.pluck, at(8, 0), at(12, 0), h, {0, 2, 4, 2}, 4, 60, 24, ARP_ECHO, 3);
    melody(song, LEAD, band.lead, at(8, 0), TUNE_B, lead);

    // 12-13: a breakdown of pad and bells.
    hit(song, at(12, 0), PERC, band.crash, 60, 40);
    arpeggio(song, EXTRA, band.bell, at(12, 0), at(14, 0), h, {0, 2, 4, 5, 3, 1}, 4, 72, 28, ARP_ECHO, 6);
    bass_line(song, BASS, band.bass, at(12, 0), at(14, 0), h, "R...............................", 41, 38);
    groove(song, band, at(13, 0), at(14, 0), Groove::hats_only);
    fill(song, band, at(14, 0), 4);

    // 14-17: the first tune again, the keys doubling it an octave up.
    groove(song, band, at(14, 0), at(18, 0), Groove::half, true);
    bass_line(song, BASS, band.bass, at(14, 0), at(18, 0), h, "R.....R.5...O...", 41, 44);
    arpeggio(song, ARP, band.pluck, at(14, 0), at(18, 0), h, {0, 2, 4, 5, 4, 2, 3, 1}, 2, 60, 22, ARP_ECHO, 3);
    melody(song, LEAD, band.lead, at(14, 0), TUNE_A, lead);
    melody(song, EXTRA, band.bell, at(14, 0), TUNE_A, {22, 0, 0, -1, 3, 0, 12});

    // 18-21: the second tune with the shuffle; the last chord turns back to the first.
    groove(song, band, at(18, 0), at(22, 0), Groove::shuffle, true);
    bass_line(song, BASS, band.bass, at(18, 0), at(22, 0), h, "R.....R.5...O.R.", 41, 44);
    chip_chords(song, ARP, band.chip, at(18, 0), at(22, 0), h, 60, 18);
    melody(song, LEAD, band.lead, at(18, 0), TUNE_B, lead);
    fill(song, band, at(22, 0), 4);
    return song;
}

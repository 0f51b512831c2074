/*
 * Sets up the instruments a module plays and writes drums, tom runs, volume fades and chord stabs
 * into its cells. add_band has to run first, because groove, fill and stab put the instrument
 * numbers it returns into the cells. Nothing here clears a cell beforehand, so where two calls
 * write a note to the same row and channel, the later one wins. fade looks at the notes already
 * present and therefore belongs after them.
 */
#include "tools/forge/music/band.h"

#include <algorithm>

namespace forge {

// One entry for each Channel value, in the enum's order, CHANNELS in all; a new or moved role
// needs the same change here. The arpeggio (4) and its echo (11) sit on opposite sides.
std::vector<int> band_pan()
{
    //      kick snare hats perc bass pad1 pad2 pad3 arp echo lead echo extra
    return {7, 8, 10, 5, 7, 3, 12, 7, 4, 11, 8, 5, 10};
}

Band add_band(Song& song, const Sound& sound)
{
    Band b{};
    b.kick = song.add(make_kick("kick", sound.kick_punch));
    b.snare = song.add(make_snare("snare", 185.0, 0.11));
    b.clap = song.add(make_clap("clap"));
    b.closed_hat = song.add(make_hat("closed hat", 0.03));
    b.open_hat = song.add(make_hat("open hat", 0.2));
    b.tom = song.add(make_tom("tom"));
    b.crash = song.add(make_crash("crash"));

    VoiceSpec bass{sound.bass_wave, 36};
    bass.cutoff_hz = sound.bass_cutoff;
    bass.attack = 0.004;
    bass.decay = 0.18;
    bass.sustain = 0.6;
    bass.sub_octave = 1;
    bass.sub_level = 0.35;
    b.bass = song.add(make_looped("bass", bass));

    VoiceSpec pad{sound.pad_wave, 60};
    pad.unison = 5;
    pad.spread_hz = 1.0;
    pad.cutoff_hz = sound.pad_cutoff;
    pad.attack = 0.35;
    b.pad = song.add(make_looped("pad", pad));

    b.pluck = song.add(make_pluck("pluck", 60, sound.pluck_wave, 0.9, sound.pluck_brightness));

    VoiceSpec lead{sound.lead_wave, 72};
    lead.unison = 2;
    lead.spread_hz = 2.0;
    lead.cutoff_hz = sound.lead_cutoff;
    lead.attack = 0.008;
    lead.decay = 0.25;
    lead.sustain = 0.75;
    b.lead = song.add(make_looped("lead", lead));

    b.bell = song.add(make_bell("bell", 72, 2.2));
    // The third is part of the instrument, since a stab is a single note in a single cell; stab()
    // picks the minor or the major one to suit the chord.
    b.minor_stab = song.add(make_stab("minor stab", 62, {0, 3, 7, 12}, 0.8));
    b.major_stab = song.add(make_stab("major stab", 62, {0, 4, 7, 12}, 0.8));

    VoiceSpec chip{Wave::square, 60};
    chip.cutoff_hz = 5000.0;
    chip.attack = 0.003;
    chip.loop_seconds = 0.25;
    b.chip = song.add(make_looped("chip", chip));

    // Default loudness of each voice in the mix.
    auto& inst = song.instruments;
    // The numbers returned by song.add start at 1 and the vector at 0, hence the - 1 on each line.
    inst[b.kick - 1].volume = 60;
    inst[b.snare - 1].volume = 48;
    inst[b.clap - 1].volume = 44;
    inst[b.closed_hat - 1].volume = 28;
    inst[b.open_hat - 1].volume = 26;
    inst[b.tom - 1].volume = 48;
    inst[b.crash - 1].volume = 36;
    inst[b.bass - 1].volume = 44;
    inst[b.pad - 1].volume = 24;
    inst[b.pluck - 1].volume = 30;
    inst[b.lead - 1].volume = 34;
    inst[b.bell - 1].volume = 34;
    inst[b.minor_stab - 1].volume = 40;
    inst[b.major_stab - 1].volume = 40;
    inst[b.chip - 1].volume = 18;
    return b;
}

// Patterns are 16 or 32 rows long and are counted from drums.from, not from the start of the song,
// so `from` should fall on a bar line to keep the accents on the beat. Within one groove a 16-row
// hat line simply runs twice under a 32-row kick.
void groove(Song& song, const Band& band, const Drums& drums)
{
    auto line = [&](int channel, int instrument, const char* steps) {
        drum_line(song, {.channel = channel, .instrument = instrument, .from = drums.from, .to = drums.to,
                         .steps = steps});
    };
    switch (drums.kind) {
    case Groove::four:
        line(KICK, band.kick, "X...x...X...x...");
        line(SNARE, band.snare, "....X.......X..g");
        line(HATS, band.closed_hat, "g.x.g.x.g.x.g.xo");
        break;
    case Groove::half:
        line(KICK, band.kick, "X.........x.....");
        line(SNARE, band.snare, "........X.......");
        line(HATS, band.closed_hat, "o.g.o.g.o.g.o.g.");
        break;
    case Groove::shuffle:
        line(KICK, band.kick, "X.....x...X.....X.....x...x.....");
        line(SNARE, band.clap, "....X.......X.......X.......X..g");
        line(HATS, band.closed_hat, "x.ox.gx.ox.gx.ox");
        break;
    case Groove::broken:
        line(KICK, band.kick, "X.....x...x.....X.x.......x.....");
        line(SNARE, band.snare, "....X.......X..g....X..g....X...");
        line(HATS, band.closed_hat, "xgxgxgxgxgxgxgxo");
        break;
    case Groove::hats_only:
        line(HATS, band.closed_hat, "o.g.o.g.o.g.o.gg");
        break;
    case Groove::pulse:
        line(KICK, band.kick, "x...o...x...o...");
        line(HATS, band.closed_hat, "..g...g...g...g.");
        break;
    }
    // The crash has the PERC channel to itself here, so it can share its row with the first kick.
    if (drums.crash)
        hit(song, {.position = drums.from, .channel = PERC, .instrument = band.crash, .volume = 56});
}

void fill(Song& song, const Band& band, const Fill& run)
{
    const int to = run.to, rows = run.rows;
    // Every other row at first, then each of the last four. With rows = 8, i runs 0, 2, 4, 5, 6,
    // 7, the keys fall 67, 64, 61, 60, 58, 57 and the volumes rise 36, 42, 48, 51, 54, 57. Row
    // `to` stays free for a crash on the next section. `to` must be at least `rows`, or the
    // positions turn negative.
    for (int i = 0; i < rows; i += (i < rows - 4 ? 2 : 1)) {
        int p = to - rows + i;
        int k = 67 - (12 * i) / rows;  // toms fall in pitch
        hit(song, {.position = p, .channel = PERC, .instrument = band.tom, .key = k, .volume = 36 + (24 * i) / rows});
    }
}

void fade(Song& song, const Fade& volume)
{
    const int v0 = volume.start_volume, v1 = volume.end_volume;
    // From 64 to 0 over 8 rows this sets 64, 48, 32 and 16; end_volume itself is not reached. A
    // row with a new note keeps that note's own volume.
    for (int p = volume.from; p < volume.to; p += 2) {
        Cell& cell = song.at(p, volume.channel);
        if (cell.key == NO_KEY)
            cell.volume = v0 + (v1 - v0) * (p - volume.from) / std::max(1, volume.to - volume.from);
    }
}

void stab(Song& song, const Band& band, const Harmony& harmony, const Stab& chord)
{
    const int position = chord.position, volume = chord.volume;
    const Chord& c = harmony.at(position);
    // Chords without a minor third, sus4 and power chords included, take the major stab. The root
    // lands in 57..68: Dm gives 62. A slash bass note has no effect on it.
    hit(song, {.position = position, .channel = EXTRA, .instrument = is_minor(c) ? band.minor_stab : band.major_stab,
               .key = chord_root(c, 57), .volume = volume});
}

}  // namespace forge

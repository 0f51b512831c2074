// "MIXOLOG.MTM": the opening part's music, D minor. Its sections turn where the scenes turn, and the
// drums strike on every lights-out row of the rubber picture and on every picture of the trails scene.
#include "tools/forge/music/band.h"
#include "parts/cues.h"

namespace {

constexpr int ORDERS = 36;

int at(int order, int row)
{
    return song_position(order, row);
}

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
const char* THEME_SECOND =
    "Bb5:4 A5:2 G5:2 D5:8 "
    "F5:4 E5:2 D5:2 A4:8 "
    "Bb4:4 D5:4 F5:4 Bb5:4 "
    "A5:4 G5:4 E5:4 C5:4 "
    "D5:4 G5:4 Bb5:6 A5:2 "
    "A5:8 F5:4 D5:4 "
    "D5:4 E5:4 G5:4 E5:4 "
    "C#5:8 E5:4 A5:4 ";
const char* THEME_CHORDS = "Dm C Bb C Dm C Bb A Gm Dm Bb C Gm Dm A7sus4 A7";

// The wobbling second theme over "Gm A Dm C | Bb C".
const char* WOBBLE_TUNE =
    "G5:8 Bb5:4 A5:4 E5:8 C#5:4 E5:4 F5:8 E5:4 D5:4 E5:8 G5:8 "
    "F5:8 D5:8 E5:8 G5:8 r:4";

void intro(Song& song, const Band& band, Harmony& h)
{
    // The title logo flies in over a slow pad; a bell marks each of its four pieces.
    int end = h.add(0, 32, "Dm9 Bbmaj7 Gm9 Dm9 Bbmaj7");
    h.add(end, 16, "A7sus4 A7");
    pad(song, {PAD1, PAD2, PAD3}, band.pad, 0, at(3, 0), h, 57, 74, 40);
    arpeggio(song, ARP, band.pluck, at(1, 0), at(3, 0), h, {0, 2, 4, 3, 1, 2, 4, 5}, 4, 62, 28, ARP_ECHO, 3);
    bass_line(song, BASS, band.bass, at(1, 0), at(3, 0), h, "R...............................", 38, 40);
    for (int p : {60, 90, 120, 150})
        hit(song, p, EXTRA, band.bell, 81, 40);
    groove(song, band, at(2, 0), at(2, 48), Groove::hats_only);
    drum_line(song, KICK, band.kick, at(2, 32), at(2, 48), "x.......x.......");
    for (int i = 0; i < 16; ++i)
        hit(song, at(2, 48) + i, SNARE, band.snare, 60, 14 + 3 * i);
}

void title_drop(Song& song, const Band& band, Harmony& h)
{
    // The logo spins: the beat drops in; the logo rises at LOGO_RISE_AFTER over a rising roll, and the
    // white flash at LOGO_FLASH_AFTER lands on a crash and a full chord.
    h.add(at(3, 0), 16, "Dm C Bb");
    h.add(LOGO_RISE_AFTER, 16, "Gm7 Bbmaj7 A7sus4");
    h.add(at(4, 32), 12, "A7");
    h.add(LOGO_FLASH_AFTER, 20, "Dm");
    groove(song, band, at(3, 0), LOGO_RISE_AFTER, Groove::four, true);
    bass_line(song, BASS, band.bass, at(3, 0), LOGO_RISE_AFTER, h, "R..R..O.R..5.O..", 38, 48);
    pad(song, {PAD1, PAD2, PAD3}, band.pad, at(3, 0), at(5, 0), h, 57, 74, 34);
    arpeggio(song, ARP, band.pluck, at(3, 0), LOGO_FLASH_AFTER, h, {0, 1, 2, 3, 4, 3, 2, 1}, 2, 62, 26, ARP_ECHO, 3);

    drum_line(song, KICK, band.kick, LOGO_RISE_AFTER, at(4, 32), "X.......");
    bass_line(song, BASS, band.bass, LOGO_RISE_AFTER, LOGO_FLASH_AFTER, h, "R.......", 38, 44);
    for (int p = at(4, 16); p < LOGO_FLASH_AFTER; p += (p < at(4, 32) ? 2 : 1))
        hit(song, p, SNARE, band.snare, 60, std::min(60, 20 + (p - at(4, 16)) * 3 / 2));
    fill(song, band, LOGO_FLASH_AFTER, 8);

    hit(song, LOGO_FLASH_AFTER, KICK, band.kick, 60, 64);
    hit(song, LOGO_FLASH_AFTER, PERC, band.crash, 60, 64);
    hit(song, LOGO_FLASH_AFTER, EXTRA, band.minor_stab, 62, 64);
    hit(song, LOGO_FLASH_AFTER, BASS, band.bass, 38, 56);
    melody(song, LEAD, band.lead, LOGO_FLASH_AFTER, "D5:12 r:8", {44, 4, 0x46, LEAD_ECHO, 3, 18});
    groove(song, band, LOGO_FLASH_AFTER + 4, at(5, 0) - 4, Groove::hats_only);
    fill(song, band, at(5, 0), 4);
}

void theme(Song& song, const Band& band, Harmony& h, int start, bool lead)
{
    // Sixteen bars of the main theme with the full band.
    h.add(start, 16, THEME_CHORDS);
    const int end = start + 4 * 64;
    groove(song, band, start, end, Groove::four, true);
    bass_line(song, BASS, band.bass, start, end, h, "R..R..O.R..5.O..", 38, 48);
    pad(song, {PAD1, PAD2, PAD3}, band.pad, start, end, h, 57, 74, 30);
    arpeggio(song, ARP, band.pluck, start, end, h, {0, 2, 1, 3, 2, 4, 3, 1}, 2, 62, 22, ARP_ECHO, 3);
    if (lead) {
        MelodyStyle style{46, 6, 0x34, LEAD_ECHO, 3, 18};
        int p = melody(song, LEAD, band.lead, start, THEME_FIRST, style);
        melody(song, LEAD, band.lead, p, THEME_SECOND, style);
    }
    for (int bar = 1; bar < 16; ++bar)
        if (bar % 4 == 0)
            hit(song, start + bar * 16, PERC, band.crash, 60, 40);
    fill(song, band, end, 4);
}

void rubber(Song& song, const Band& band, Harmony& h)
{
    // After the theme: its cadence, then the break before the lights go out (VOXEL_END_AFTER).
    h.add(at(9, 0), 16, "Dm Bb");
    h.add(VOXEL_END_AFTER, 16, "Gm7 A7");
    groove(song, band, at(9, 0), VOXEL_END_AFTER, Groove::four);
    bass_line(song, BASS, band.bass, at(9, 0), VOXEL_END_AFTER, h, "R..R..O.R..5.O..", 38, 48);
    melody(song, LEAD, band.lead, at(9, 0), "D5:16 F5:8 E5:8 r:4", {46, 6, 0x34, LEAD_ECHO, 3, 18});
    pad(song, {PAD1, PAD2, PAD3}, band.pad, at(9, 0), at(10, 32), h, 57, 74, 34);
    hit(song, VOXEL_END_AFTER, PERC, band.crash, 60, 50);
    hit(song, VOXEL_END_AFTER, KICK, band.kick, 60, 60);
    bass_line(song, BASS, band.bass, VOXEL_END_AFTER, at(10, 0), h, "R.......R...R...", 38, 44);
    groove(song, band, VOXEL_END_AFTER, at(10, 0) - 8, Groove::hats_only);
    arpeggio(song, ARP, band.pluck, VOXEL_END_AFTER, at(10, 0), h, {0, 1, 2, 3, 4, 5, 4, 3}, 1, 60, 24);
    fill(song, band, at(10, 0), 8);

    // Lights out: every darkening colour gets its hit, on a Dm chord.
    h.add(at(10, 0), 32, "Dm");
    for (size_t k = 0; k < RUBBER_LIGHTS_OUT.size(); ++k) {
        int p = RUBBER_LIGHTS_OUT[k];
        hit(song, p, SNARE, band.snare, 60, 64);
        hit(song, p, PERC, band.tom, 67 - static_cast<int>(k) / 2, 54);
        hit(song, p, KICK, band.kick, 60, k % 4 == 0 ? 64 : 52);
        if (k % 2 == 0)
            hit(song, p, EXTRA, band.minor_stab, 62, 44);
    }
    hit(song, RUBBER_LIGHTS_OUT.back() + 4, PERC, band.crash, 60, 56);
    bass_line(song, BASS, band.bass, at(10, 0), at(10, 32), h, "R...............", 38, 50);

    // The groove comes back, then the wobble (RUBBER_WOBBLE_AFTER) and the mirror (RUBBER_MIRROR_AFTER).
    h.add(at(10, 32), 16, "Bb C");
    groove(song, band, at(10, 32), at(11, 0), Groove::four);
    bass_line(song, BASS, band.bass, at(10, 32), at(11, 0), h, "R..R..O.R..5.O..", 38, 48);
    pad(song, {PAD1, PAD2, PAD3}, band.pad, at(10, 32), at(11, 0), h, 57, 74, 30);
    fill(song, band, at(11, 0), 4);

    h.add(RUBBER_WOBBLE_AFTER, 16, "Gm A Dm C");
    h.add(RUBBER_MIRROR_AFTER, 16, "Bb C");
    h.add(RUBBER_FADE_AFTER, 28, "Dm");
    groove(song, band, RUBBER_WOBBLE_AFTER, RUBBER_FADE_AFTER, Groove::broken, true);
    bass_line(song, BASS, band.bass, RUBBER_WOBBLE_AFTER, RUBBER_FADE_AFTER, h, "R.RO.R5.R.RO.R5.", 38, 48);
    pad(song, {PAD1, PAD2, PAD3}, band.pad, RUBBER_WOBBLE_AFTER, TRAILS_START_AT, h, 57, 74, 30);
    melody(song, LEAD, band.lead, RUBBER_WOBBLE_AFTER, WOBBLE_TUNE, {48, 2, 0x58, LEAD_ECHO, 3, 18});
    chip_chords(song, EXTRA, band.chip, RUBBER_MIRROR_AFTER, RUBBER_FADE_AFTER, h, 62, 30);
    hit(song, RUBBER_MIRROR_AFTER, PERC, band.crash, 60, 50);

    // The picture fades: the band thins to the pad and a soft roll into the trails.
    hit(song, RUBBER_FADE_AFTER, PERC, band.crash, 60, 44);
    hit(song, RUBBER_FADE_AFTER, BASS, band.bass, 38, 40);
    groove(song, band, RUBBER_FADE_AFTER, RUBBER_END_AFTER, Groove::hats_only);
    for (int p = RUBBER_END_AFTER; p < TRAILS_START_AT; ++p)
        hit(song, p, SNARE, band.snare, 60, 12 + (p - RUBBER_END_AFTER) * 3);
}

void trails(Song& song, const Band& band, Harmony& h)
{
    // The trails start with bass and hats; the kick joins when the object turns.
    h.add(TRAILS_START_AT, 16, "Dm Bb Gm A");
    bass_line(song, BASS, band.bass, TRAILS_START_AT, at(15, 0), h, "R..R..O.R..5.O..", 38, 48);
    groove(song, band, TRAILS_START_AT, TRAILS_SPIN_AFTER, Groove::hats_only);
    hit(song, TRAILS_START_AT, PERC, band.crash, 60, 50);
    groove(song, band, TRAILS_SPIN_AFTER, at(15, 0), Groove::four);
    pad(song, {PAD1, PAD2, PAD3}, band.pad, TRAILS_START_AT, at(15, 0), h, 57, 74, 28);

    // Every picture of the cue list flashes on a drum hit: the four bands on snare and tom, the
    // syncopated pictures on clap and stab, then a kick on every beat.
    h.add(at(14, 0), 16, "Dm C Bb A");
    for (int i = 0; i < TRAILS_CUE_COUNT; ++i) {
        const TrailsCue& cue = TRAILS_CUES[static_cast<size_t>(i)];
        int p = cue.position;
        if (p < at(14, 0)) {
            hit(song, p, SNARE, band.snare, 60, 60);
            hit(song, p, PERC, band.tom, 64 - i * 2, 54);
        } else if (p < at(15, 0)) {
            hit(song, p, SNARE, band.clap, 60, 60);
            stab(song, band, h, p, 46);
        } else if (p < TRAILS_SPRITE_BEFORE) {
            hit(song, p, KICK, band.kick, 60, (p % 16 == 0) ? 64 : 50);
        } else {
            bool kick = (p % 8) != 6;
            hit(song, p, kick ? KICK : SNARE, kick ? band.kick : band.snare, 60, 60);
            if (!kick)
                hit(song, p, PERC, band.tom, 62, 40);
        }
    }

    // Four orders that add a layer each: flat, Gouraud, textured, textured Gouraud.
    const int layers = TRAILS_FILL_STEPS_AFTER[0];
    h.add(layers, 16, THEME_CHORDS);
    drum_line(song, SNARE, band.clap, layers, TRAILS_SPRITE_BEFORE, "....x.......x...");
    drum_line(song, HATS, band.closed_hat, layers, TRAILS_SPRITE_BEFORE, "g.x.g.x.g.x.g.xo");
    bass_line(song, BASS, band.bass, layers, TRAILS_SPRITE_BEFORE, h, "R..R..O.R..5.O..", 38, 48);
    pad(song, {PAD1, PAD2, PAD3}, band.pad, layers, TRAILS_SPRITE_BEFORE, h, 57, 74, 28);
    for (int step : TRAILS_FILL_STEPS_AFTER)
        hit(song, step, PERC, band.crash, 60, 46);
    MelodyStyle style{44, 6, 0x34, LEAD_ECHO, 3, 18};
    melody(song, LEAD, band.lead, TRAILS_FILL_STEPS_AFTER[1], THEME_FIRST, style);
    chip_chords(song, EXTRA, band.chip, TRAILS_FILL_STEPS_AFTER[2], TRAILS_SPRITE_BEFORE, h, 62, 26);
    arpeggio(song, ARP, band.pluck, TRAILS_FILL_STEPS_AFTER[2], TRAILS_SPRITE_BEFORE, h, {0, 2, 4, 2}, 2, 62, 22, ARP_ECHO, 3);
    melody(song, LEAD, band.lead, TRAILS_FILL_STEPS_AFTER[3], THEME_SECOND, style);

    // The sprite's last order: kick, kick, snare in every eight rows.
    h.add(TRAILS_SPRITE_BEFORE, 16, "Gm A Dm A");
    drum_line(song, HATS, band.closed_hat, TRAILS_SPRITE_BEFORE, TRAILS_RETURN_AFTER, "x.x.x.x.");
    bass_line(song, BASS, band.bass, TRAILS_SPRITE_BEFORE, TRAILS_RETURN_AFTER, h, "R...R.O.", 38, 50);
    pad(song, {PAD1, PAD2, PAD3}, band.pad, TRAILS_SPRITE_BEFORE, TRAILS_RETURN_AFTER, h, 57, 74, 30);
    arpeggio(song, ARP, band.pluck, TRAILS_SPRITE_BEFORE, TRAILS_RETURN_AFTER, h, {0, 1, 2, 3}, 1, 62, 20);

    // Breakdown when the object returns; the grey palette brings a new colour; the turn brings a half-time
    // beat, the tumble the full theme.
    h.add(TRAILS_RETURN_AFTER, 32, "Dm9");
    h.add(TRAILS_GREY_AFTER, 16, "Bbmaj7 A7sus4");
    hit(song, TRAILS_RETURN_AFTER, PERC, band.crash, 60, 56);
    hit(song, TRAILS_RETURN_AFTER, KICK, band.kick, 60, 64);
    pad(song, {PAD1, PAD2, PAD3}, band.pad, TRAILS_RETURN_AFTER, TRAILS_TURN_AFTER, h, 57, 74, 38);
    bass_line(song, BASS, band.bass, TRAILS_RETURN_AFTER, TRAILS_TURN_AFTER, h, "R...............", 38, 44);
    hit(song, TRAILS_RETURN_AFTER + 8, EXTRA, band.bell, 74, 40);
    hit(song, TRAILS_RETURN_AFTER + 20, EXTRA, band.bell, 77, 34);
    hit(song, TRAILS_GREY_AFTER, EXTRA, band.bell, 81, 44);
    hit(song, TRAILS_GREY_AFTER, PERC, band.crash, 60, 40);
    arpeggio(song, ARP, band.pluck, TRAILS_GREY_AFTER, TRAILS_TURN_AFTER, h, {0, 2, 4, 5, 4, 2}, 2, 62, 26, ARP_ECHO, 3);
    groove(song, band, TRAILS_GREY_AFTER + 16, TRAILS_TURN_AFTER, Groove::hats_only);

    h.add(TRAILS_TURN_AFTER, 16, "Dm Bb Gm A");
    groove(song, band, TRAILS_TURN_AFTER, TRAILS_TUMBLE_AFTER, Groove::half, true);
    bass_line(song, BASS, band.bass, TRAILS_TURN_AFTER, TRAILS_TUMBLE_AFTER, h, "R.....R...O.....", 38, 48);
    pad(song, {PAD1, PAD2, PAD3}, band.pad, TRAILS_TURN_AFTER, TRAILS_TUMBLE_AFTER, h, 57, 74, 32);
    arpeggio(song, ARP, band.pluck, TRAILS_TURN_AFTER, TRAILS_TUMBLE_AFTER, h, {0, 2, 4, 5, 4, 2}, 2, 62, 24, ARP_ECHO, 3);
    melody(song, LEAD, band.lead, TRAILS_TURN_AFTER + 32, "F5:8 E5:4 D5:4 C#5:12 r:4", {38, 6, 0x34, LEAD_ECHO, 3, 16});
    fill(song, band, TRAILS_TUMBLE_AFTER, 8);

    theme(song, band, h, TRAILS_TUMBLE_AFTER, true);
}

void ice_and_face(Song& song, const Band& band, Harmony& h)
{
    // The tumble's theme is cut short where the ice scene begins: from here on the scenes keep their own
    // time (the ice scene about 57 s, then the face until FACE_END_AFTER).
    const int ice = TRAILS_END_AFTER;
    clear_rows(song, ice, song.rows());
    h.cut(ice);
    h.add(ice, 28, "Bbmaj7");
    const int cold = h.add(at(24, 0), 32, "Bbmaj7 Gm9 Dm9 A7sus4 Bbmaj7 Gm9 Dm9 A7sus4 Bbmaj7 Gm9 Dm9 C Bbmaj7 A7");
    hit(song, ice, PERC, band.crash, 60, 54);
    hit(song, ice, KICK, band.kick, 60, 60);
    hit(song, ice, EXTRA, band.bell, 81, 50);
    pad(song, {PAD1, PAD2, PAD3}, band.pad, ice, cold, h, 57, 76, 36);
    bass_line(song, BASS, band.bass, at(25, 0), cold, h, "R...............................", 38, 36);
    arpeggio(song, ARP, band.bell, at(24, 0), at(28, 0), h, {0, 2, 4, 5, 3, 1}, 4, 74, 26, ARP_ECHO, 6);
    arpeggio(song, ARP, band.pluck, at(28, 0), cold, h, {0, 2, 4, 5, 4, 2, 3, 1}, 2, 62, 24, ARP_ECHO, 3);
    melody(song, LEAD, band.bell, at(25, 0),
           "D6:8 C6:8 A5:16 Bb5:8 A5:8 F5:16 A5:8 G5:8 F5:8 E5:8 D5:24 r:8 "
           "D6:8 C6:8 A5:16 Bb5:8 A5:8 D6:16 C6:8 A5:8 F5:8 G5:8 A5:32",
           {40, 0, 0, -1, 3, 0});
    groove(song, band, at(27, 0), at(28, 0), Groove::hats_only);
    groove(song, band, at(28, 0), cold, Groove::pulse);
    melody(song, LEAD, band.lead, at(29, 0),
           "A4:8 D5:8 F5:16 E5:8 D5:8 C5:16 D5:8 F5:8 A5:16 G5:8 E5:8 C#5:16 "
           "A4:8 D5:8 F5:16 E5:8 D5:8 C5:16 Bb4:8 D5:8 G5:16 A5:28 r:4",
           {40, 6, 0x34, LEAD_ECHO, 3, 16});
    fill(song, band, cold, 8);

    // The face: the theme once more, ending on the wash-out.
    theme(song, band, h, cold, true);
    clear_rows(song, FACE_END_AFTER, song.rows());
    h.cut(FACE_END_AFTER);
    h.add(FACE_END_AFTER, 64, "Dm Dm");
    hit(song, FACE_END_AFTER, KICK, band.kick, 60, 64);
    hit(song, FACE_END_AFTER, PERC, band.crash, 60, 64);
    hit(song, FACE_END_AFTER, EXTRA, band.minor_stab, 62, 60);
    hit(song, FACE_END_AFTER, BASS, band.bass, 38, 52);
    pad(song, {PAD1, PAD2, PAD3}, band.pad, FACE_END_AFTER, song.rows(), h, 57, 74, 44);
    melody(song, LEAD, band.lead, FACE_END_AFTER, "D5:48", {44, 8, 0x24, LEAD_ECHO, 3, 16});
    arpeggio(song, ARP, band.bell, FACE_END_AFTER + 16, FACE_END_AFTER + 48, h, {0, 1, 2, 3, 4, 5}, 4, 74, 26);
    for (int ch : {PAD1, PAD2, PAD3})
        fade(song, ch, FACE_END_AFTER + 2, song.rows(), 44, 0);
    fade(song, LEAD, FACE_END_AFTER + 2, FACE_END_AFTER + 48, 44, 0);
    fade(song, LEAD_ECHO, FACE_END_AFTER + 2, FACE_END_AFTER + 48, 16, 0);
    fade(song, BASS, FACE_END_AFTER + 2, song.rows(), 52, 0);
}

}  // namespace

Song compose_opening()
{
    Song song("Kestle opening", ORDERS, band_pan());
    Sound sound;
    const Band band = add_band(song, sound);
    Harmony h;
    intro(song, band, h);
    title_drop(song, band, h);
    theme(song, band, h, at(5, 0), true);
    rubber(song, band, h);
    trails(song, band, h);
    ice_and_face(song, band, h);
    return song;
}

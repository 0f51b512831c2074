/*
 * Turns chord symbols, step strings and melody texts into cells of a Song. chord() parses symbols
 * into a root and intervals, Harmony::add lays them out in time, and the bass, pad, arpeggio and
 * chip writers ask Harmony::at which chord holds at a row. Notes go through hit(), while stops and
 * effects are set on the cell directly. A later call overwrites the notes of an earlier one, but
 * slide() only fills rows without an effect, so it belongs after the writers that set effects.
 */
#include "tools/forge/music/compose.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace forge {
namespace {

// Reads a capital letter and an optional # or b, and reports in `used` how many characters that
// took, so that the caller can parse the rest: "Bb3" gives 10 with used = 2.
int pitch_class(const std::string& name, size_t& used)
{
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.empty() || name[0] < 'A' || name[0] > 'G')
        throw std::invalid_argument("not a note: " + name);
    int pc = base[name[0] - 'A'];
    used = 1;
    if (name.size() > 1 && name[1] == '#')
        ++pc, ++used;
    else if (name.size() > 1 && name[1] == 'b')
        --pc, ++used;
    // Adding 12 first keeps the result in 0..11 when a flat has taken C down to -1.
    return (pc + 12) % 12;
}

// Chord tones as keys in [low, low + 24).
std::vector<int> tones_above(const Chord& chord, int low)
{
    // Octaves are ignored, so Dm with low = 60 gives 62, 65, 69, 74, 77, 81. Two intervals can
    // share a pitch class, as -8 and 4 do in C/E, hence the test for a key already listed.
    std::vector<int> keys;
    for (int k = low; k < low + 24; ++k)
        for (int interval : chord.intervals)
            if ((k - chord.root - interval) % 12 == 0 && k - chord.root - interval >= -120)
                if (std::find(keys.begin(), keys.end(), k) == keys.end())
                    keys.push_back(k);
    std::sort(keys.begin(), keys.end());
    return keys;
}

int volume_of(char step)
{
    switch (step) {
    case 'X':
        return 64;
    case 'x':
        return 46;
    case 'o':
        return 30;
    case 'g':
        return 18;
    default:
        return NO_VOLUME;
    }
}

}  // namespace

int key(const std::string& name)
{
    size_t used = 0;
    int pc = pitch_class(name, used);
    // Octave -1 starts at key 0, so "C4" is (4 + 1) * 12 + 0 = 60 and "Bb3" is 4 * 12 + 10 = 58.
    int octave = std::atoi(name.c_str() + used);
    // B#/Cb style spellings are not used; flats below C stay in the octave written.
    int k = (octave + 1) * 12 + pc;
    if (name[0] == 'C' && used == 2 && name[1] == 'b')
        k += 12;
    return k;
}

Chord chord(const std::string& symbol)
{
    Chord out;
    size_t used = 0;
    std::string main = symbol.substr(0, symbol.find('/'));
    out.root = pitch_class(main, used);
    std::string kind = main.substr(used);
    // The suffix must match a name exactly, and anything else throws. Code elsewhere tests for the
    // intervals 3, 4, 10 and 11 by value, so new kinds should spell thirds and sevenths that way.
    static const std::vector<std::pair<std::string, std::vector<int>>> kinds = {
        {"", {0, 4, 7}},           {"m", {0, 3, 7}},          {"7", {0, 4, 7, 10}},   {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}},   {"sus4", {0, 5, 7}},       {"sus2", {0, 2, 7}},    {"m9", {0, 3, 7, 10, 14}},
        {"add9", {0, 4, 7, 14}},   {"dim", {0, 3, 6}},        {"5", {0, 7}},          {"madd9", {0, 3, 7, 14}},
        {"maj9", {0, 4, 7, 11, 14}}, {"7sus4", {0, 5, 7, 10}}, {"m6", {0, 3, 7, 9}}, {"6", {0, 4, 7, 9}}};
    bool found = false;
    for (const auto& [name, intervals] : kinds)
        if (name == kind)
            out.intervals = intervals, found = true;
    if (!found)
        throw std::invalid_argument("unknown chord: " + symbol);
    // The slash note goes in front as a negative interval: C/E gives 4 - 12 = -8. bass_line
    // recognises a slash chord by that sign in the first place of the list.
    if (auto slash = symbol.find('/'); slash != std::string::npos) {
        size_t bass_used = 0;
        int bass = pitch_class(symbol.substr(slash + 1), bass_used);
        // Keep the root as written for the voicing; the bass line reads the slash note as its root.
        int below = (bass - out.root + 12) % 12;
        out.intervals.insert(out.intervals.begin(), below - 12);
    }
    return out;
}

// The returned end can serve as the start of the next call. An unknown symbol throws after the
// chords before it have been added.
int Harmony::add(int start, int rows, const std::string& symbols)
{
    std::istringstream in(symbols);
    std::string symbol;
    while (in >> symbol) {
        spans.emplace_back(start, chord(symbol));
        start += rows;
    }
    return start;
}

// The reference points into `spans`, so it must not be kept across add() or cut(). A chord has no
// end of its own: it holds until a later one starts, and the last one holds for good.
const Chord& Harmony::at(int position) const
{
    if (spans.empty())
        throw std::logic_error("empty harmony");
    // The latest-starting chord at or before the position; the first one before the song's start.
    const Chord* found = &spans.front().second;
    int found_start = -1;
    // Spans may be stored in any order, so all are scanned. With equal starts the one added last
    // wins, which lets a later add() override a chord.
    for (const auto& [start, c] : spans)
        if (start <= position && start >= found_start)
            found = &c, found_start = start;
    return *found;
}

// The last chord left then also covers the rows that were cut; if none is left, at() throws.
void Harmony::cut(int position)
{
    std::erase_if(spans, [&](const auto& span) { return span.first >= position; });
}

void clear_rows(Song& song, int from, int to)
{
    for (int p = from; p < to; ++p)
        for (int c = 0; c < song.channels; ++c)
            song.at(p, c) = Cell{};
}

// Climbs at most 11 steps and ignores a slash bass: root 2 (D) from low = 57 gives 62.
int chord_root(const Chord& chord, int low)
{
    int k = low;
    while ((k - chord.root) % 12 != 0)
        ++k;
    return k;
}

bool has_interval(const Chord& chord, int semitones)
{
    return std::find(chord.intervals.begin(), chord.intervals.end(), semitones) != chord.intervals.end();
}

// Also true of diminished chords; false for sus and power chords, which have no interval of 3.
bool is_minor(const Chord& chord)
{
    return has_interval(chord, 3);
}

// Leaves the cell's effect and parameter alone, so an effect can be set before or after the note.
void hit(Song& song, const Hit& note)
{
    Cell& cell = song.at(note.position, note.channel);
    cell.key = note.key;
    cell.instrument = note.instrument;
    cell.volume = note.volume;
}

void drum_line(Song& song, const DrumLine& line)
{
    for (int p = line.from; p < line.to; ++p) {
        // Steps count from line.from and wrap round, so the string must not be empty. A silent
        // step leaves the cell as it was, which lets lines be layered on one channel.
        int volume = volume_of(line.steps[static_cast<size_t>(p - line.from) % line.steps.size()]);
        if (volume != NO_VOLUME)
            hit(song, {.position = p, .channel = line.channel, .instrument = line.instrument, .key = line.key,
                       .volume = volume});
    }
}

void bass_line(Song& song, const Harmony& harmony, const BassLine& line)
{
    const int low = line.low;
    for (int p = line.from; p < line.to; ++p) {
        char step = line.steps[static_cast<size_t>(p - line.from) % line.steps.size()];
        const Chord& c = harmony.at(p);
        // A slash chord's bass note is its first (negative) interval.
        int root = chord_root(c, low) + (c.intervals.front() < 0 ? c.intervals.front() + 12 : 0);
        // A slash note can lie past the octave and is brought back: for A/E with low = 36 the root
        // is 45, the bass note 45 + 7 = 52, and 52 - 12 = 40.
        if (root >= low + 12)
            root -= 12;
        int k = NO_KEY;
        switch (step) {
        case 'R':
            k = root;
            break;
        case 'O':
            k = root + 12;
            break;
        case '5':
            // Fifths, thirds and sevenths are measured from the chord's own root, not from the
            // slash note that 'R' and 'O' play.
            k = chord_root(c, low) + 7;
            break;
        case '3':
            k = chord_root(c, low) + (has_interval(c, 3) ? 3 : has_interval(c, 4) ? 4 : 2);
            break;
        case '7':
            k = chord_root(c, low) + (has_interval(c, 10) ? 10 : has_interval(c, 11) ? 11 : 12);
            break;
        case 'b': {
            // Looks two rows ahead, so the step finds the new chord from either of the last two
            // rows before a change. For a coming G with low = 36 it plays 43 - 1 = 42.
            const Chord& next = harmony.at(p + 1 < song.rows() ? p + 2 : p);
            k = chord_root(next, low) - 1;
            break;
        }
        case '-':
            song.at(p, line.channel).key = KEY_OFF;
            continue;
        default:
            continue;
        }
        const int volume = (step == 'O' || step == '5') ? line.volume * 3 / 4 : line.volume;
        hit(song, {.position = p, .channel = line.channel, .instrument = line.instrument, .key = k, .volume = volume});
    }
}

void pad(Song& song, const Harmony& harmony, const Pad& chords)
{
    const std::vector<int>& channels = chords.channels;
    std::vector<int> voices;
    const Chord* last = nullptr;
    for (int p = chords.from; p < chords.to; ++p) {
        const Chord& c = harmony.at(p);
        // Compares addresses, so a repeated symbol counts as a new chord; its voices then find
        // their own tones again and are held.
        if (&c == last)
            continue;
        last = &c;
        std::vector<int> candidates;
        for (int k : tones_above(c, chords.low))
            if (k <= chords.high)
                candidates.push_back(k);
        std::vector<int> next;
        // Dm over 48..72 offers 50, 53, 57, 62, 65, 69, and three channels take 50, 57, 65. The
        // second loop uses the skipped tones when there are too few.
        if (voices.empty()) {
            // Start spread: lowest tone, then every other candidate.
            for (size_t i = 0; i < candidates.size() && next.size() < channels.size(); i += 2)
                next.push_back(candidates[i]);
            for (size_t i = 1; next.size() < channels.size() && i < candidates.size(); i += 2)
                next.push_back(candidates[i]);
        } else {
            // Voice leading: each voice moves to the nearest tone not yet taken.
            for (int v : voices) {
                int best = -1;
                for (int k : candidates) {
                    const bool taken = std::find(next.begin(), next.end(), k) != next.end();
                    // Voices choose in channel order, and a tie goes to the lower tone because
                    // candidates ascend. From 50, 57, 65 to Bb only the middle voice moves, to 58.
                    if (!taken && (best < 0 || std::abs(k - v) < std::abs(best - v)))
                        best = k;
                }
                next.push_back(best < 0 ? v : best);
            }
        }
        for (size_t i = 0; i < channels.size() && i < next.size(); ++i) {
            if (!voices.empty() && i < voices.size() && voices[i] == next[i])
                continue;  // a held tone keeps sounding
            hit(song, {.position = p, .channel = channels[i], .instrument = chords.instrument, .key = next[i],
                       .volume = chords.volume});
        }
        voices = next;
    }
    // Replaces any key already on row `to`, so the section that starts there should be written
    // after this one.
    for (int ch : channels)
        if (chords.to < song.rows())
            song.at(chords.to, ch).key = KEY_OFF;
}

void arpeggio(Song& song, const Harmony& harmony, const Arpeggio& notes)
{
    const std::vector<int>& order = notes.tones;
    int n = 0;
    // n counts notes and is not reset, so the pattern runs on across chord changes. `every` must
    // be positive for the loop to end.
    for (int p = notes.from; p < notes.to; p += notes.every, ++n) {
        std::vector<int> tones = tones_above(harmony.at(p), notes.low);
        // Indices wrap at the number of tones in two octaves: a triad has six, so index 6 plays
        // the lowest again.
        int k = tones[static_cast<size_t>(order[static_cast<size_t>(n) % order.size()]) % tones.size()];
        hit(song, {.position = p, .channel = notes.channel, .instrument = notes.instrument, .key = k,
                   .volume = notes.volume});
        // The echo may trail past `to`, but not past the end of the song.
        if (notes.echo_channel >= 0 && p + notes.echo_delay < std::min(notes.to + notes.echo_delay, song.rows()))
            hit(song, {.position = p + notes.echo_delay, .channel = notes.echo_channel, .instrument = notes.instrument,
                       .key = k, .volume = notes.volume / 2});
    }
}

void chip_chords(Song& song, const Harmony& harmony, const ChipChords& chords)
{
    const Chord* last = nullptr;
    for (int p = chords.from; p < chords.to; ++p) {
        const Chord& c = harmony.at(p);
        int third = has_interval(c, 3) ? 3 : has_interval(c, 4) ? 4 : 5;
        if (&c != last) {
            hit(song, {.position = p, .channel = chords.channel, .instrument = chords.instrument,
                       .key = chord_root(c, chords.low), .volume = chords.volume});
            last = &c;
        }
        // Written on every row, not just at chord changes, to keep the cycling going. The high
        // digit is the third and the low one is 7: 0x37 for minor, 0x47 for major, 0x57 when there
        // is neither third.
        Cell& cell = song.at(p, chords.channel);
        cell.fx = Fx::arpeggio;
        cell.param = third * 16 + 7;
    }
    if (chords.to < song.rows())
        song.at(chords.to, chords.channel).key = KEY_OFF;
}

// "C4:8 r:4 D4" from 0 puts notes at 0 and 12 and a stop at 8; D4 takes over the rest's 4 rows,
// and 16 is returned. The text has to fit within the song, as only the echo is tested against its
// end.
int melody(Song& song, const Melody& tune)
{
    const MelodyStyle& style = tune.style;
    const bool echo = style.echo_channel >= 0;
    std::istringstream in(tune.text);
    std::string token;
    int p = tune.start;
    int length = 4;
    while (in >> token) {
        bool glide = token[0] == '~';
        if (glide)
            token = token.substr(1);
        auto colon = token.find(':');
        std::string name = token.substr(0, colon);
        if (colon != std::string::npos)
            length = std::atoi(token.c_str() + colon + 1);
        if (name == "r") {
            song.at(p, tune.channel).key = KEY_OFF;
            // The echo stops as late as it started, so its last note keeps its full length.
            if (echo && p + style.echo_delay < song.rows())
                song.at(p + style.echo_delay, style.echo_channel).key = KEY_OFF;
        } else {
            int k = key(name) + style.transpose;
            hit(song, {.position = p, .channel = tune.channel, .instrument = tune.instrument, .key = k,
                       .volume = style.volume});
            if (glide) {
                Cell& cell = song.at(p, tune.channel);
                cell.fx = Fx::tone_porta, cell.param = 0x30;
            }
            // Starts only if the note outlasts vibrato_after: with 6, a 16-row note has it on rows
            // 6 to 15 and a 4-row note not at all.
            if (style.vibrato_after > 0)
                for (int q = p + style.vibrato_after; q < p + length; ++q)
                    song.at(q, tune.channel).fx = Fx::vibrato, song.at(q, tune.channel).param = style.vibrato;
            if (echo && p + style.echo_delay < song.rows())
                hit(song, {.position = p + style.echo_delay, .channel = style.echo_channel,
                           .instrument = tune.instrument, .key = k, .volume = style.echo_volume});
        }
        p += length;
    }
    return p;
}

void slide(Song& song, const Slide& volume)
{
    for (int p = volume.from; p < volume.to; ++p) {
        Cell& cell = song.at(p, volume.channel);
        // Vibrato, glides and chip chords keep their effect; a channel filled by chip_chords has
        // one on each row, so a slide over it changes nothing.
        if (cell.fx == Fx::none)
            cell.fx = Fx::volume_slide, cell.param = volume.per_tick;
    }
}

}  // namespace forge

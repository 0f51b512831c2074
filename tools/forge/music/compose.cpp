#include "tools/forge/music/compose.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace {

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
    return (pc + 12) % 12;
}

// Chord tones as keys in [low, low + 24).
std::vector<int> tones_above(const Chord& chord, int low)
{
    std::vector<int> keys;
    for (int k = low; k < low + 24; ++k)
        for (int interval : chord.intervals)
            if ((k - chord.root - interval) % 12 == 0 && k - chord.root - interval >= -120)
                if (std::find(keys.begin(), keys.end(), k) == keys.end())
                    keys.push_back(k);
    std::sort(keys.begin(), keys.end());
    return keys;
}

int root_in(const Chord& chord, int low)
{
    int k = low;
    while ((k - chord.root) % 12 != 0)
        ++k;
    return k;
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
    if (auto slash = symbol.find('/'); slash != std::string::npos) {
        size_t bass_used = 0;
        int bass = pitch_class(symbol.substr(slash + 1), bass_used);
        // Keep the root as written for the voicing; the bass line reads the slash note as its root.
        int below = (bass - out.root + 12) % 12;
        out.intervals.insert(out.intervals.begin(), below - 12);
    }
    return out;
}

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

const Chord& Harmony::at(int position) const
{
    if (spans.empty())
        throw std::logic_error("empty harmony");
    // The latest-starting chord at or before the position; the first one before the song's start.
    const Chord* found = &spans.front().second;
    int found_start = -1;
    for (const auto& [start, c] : spans)
        if (start <= position && start >= found_start)
            found = &c, found_start = start;
    return *found;
}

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

int chord_root(const Chord& chord, int low)
{
    return root_in(chord, low);
}

bool is_minor(const Chord& chord)
{
    return std::find(chord.intervals.begin(), chord.intervals.end(), 3) != chord.intervals.end();
}

void hit(Song& song, int position, int channel, int instrument, int key_, int volume)
{
    Cell& cell = song.at(position, channel);
    cell.key = key_;
    cell.instrument = instrument;
    cell.volume = volume;
}

void drum_line(Song& song, int channel, int instrument, int from, int to, const std::string& steps, int key_)
{
    for (int p = from; p < to; ++p) {
        int volume = volume_of(steps[static_cast<size_t>(p - from) % steps.size()]);
        if (volume != NO_VOLUME)
            hit(song, p, channel, instrument, key_, volume);
    }
}

void bass_line(Song& song, int channel, int instrument, int from, int to, const Harmony& harmony,
               const std::string& steps, int low, int volume)
{
    for (int p = from; p < to; ++p) {
        char step = steps[static_cast<size_t>(p - from) % steps.size()];
        const Chord& c = harmony.at(p);
        // A slash chord's bass note is its first (negative) interval.
        int root = root_in(c, low) + (c.intervals.front() < 0 ? c.intervals.front() + 12 : 0);
        if (root >= low + 12)
            root -= 12;
        int k = NO_KEY;
        auto has = [&](int interval) { return std::find(c.intervals.begin(), c.intervals.end(), interval) != c.intervals.end(); };
        switch (step) {
        case 'R':
            k = root;
            break;
        case 'O':
            k = root + 12;
            break;
        case '5':
            k = root_in(c, low) + 7;
            break;
        case '3':
            k = root_in(c, low) + (has(3) ? 3 : has(4) ? 4 : 2);
            break;
        case '7':
            k = root_in(c, low) + (has(10) ? 10 : has(11) ? 11 : 12);
            break;
        case 'b': {
            const Chord& next = harmony.at(p + 1 < song.rows() ? p + 2 : p);
            k = root_in(next, low) - 1;
            break;
        }
        case '-':
            song.at(p, channel).key = KEY_OFF;
            continue;
        default:
            continue;
        }
        Cell& cell = song.at(p, channel);
        cell.key = k;
        cell.instrument = instrument;
        cell.volume = (step == 'O' || step == '5') ? volume * 3 / 4 : volume;
    }
}

void pad(Song& song, const std::vector<int>& channels, int instrument, int from, int to, const Harmony& harmony,
         int low, int high, int volume)
{
    std::vector<int> voices;
    const Chord* last = nullptr;
    for (int p = from; p < to; ++p) {
        const Chord& c = harmony.at(p);
        if (&c == last)
            continue;
        last = &c;
        std::vector<int> candidates;
        for (int k : tones_above(c, low))
            if (k <= high)
                candidates.push_back(k);
        std::vector<int> next;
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
                for (int k : candidates)
                    if (std::find(next.begin(), next.end(), k) == next.end() && (best < 0 || std::abs(k - v) < std::abs(best - v)))
                        best = k;
                next.push_back(best < 0 ? v : best);
            }
        }
        for (size_t i = 0; i < channels.size() && i < next.size(); ++i) {
            if (!voices.empty() && i < voices.size() && voices[i] == next[i])
                continue;  // a held tone keeps sounding
            Cell& cell = song.at(p, channels[i]);
            cell.key = next[i];
            cell.instrument = instrument;
            cell.volume = volume;
        }
        voices = next;
    }
    for (int ch : channels)
        if (to < song.rows())
            song.at(to, ch).key = KEY_OFF;
}

void arpeggio(Song& song, int channel, int instrument, int from, int to, const Harmony& harmony,
              const std::vector<int>& order, int step, int low, int volume, int echo_channel, int echo_delay)
{
    int n = 0;
    for (int p = from; p < to; p += step, ++n) {
        std::vector<int> tones = tones_above(harmony.at(p), low);
        int k = tones[static_cast<size_t>(order[static_cast<size_t>(n) % order.size()]) % tones.size()];
        hit(song, p, channel, instrument, k, volume);
        if (echo_channel >= 0 && p + echo_delay < std::min(to + echo_delay, song.rows()))
            hit(song, p + echo_delay, echo_channel, instrument, k, volume / 2);
    }
}

void chip_chords(Song& song, int channel, int instrument, int from, int to, const Harmony& harmony, int low,
                 int volume)
{
    const Chord* last = nullptr;
    for (int p = from; p < to; ++p) {
        const Chord& c = harmony.at(p);
        int third = std::find(c.intervals.begin(), c.intervals.end(), 3) != c.intervals.end() ? 3
                    : std::find(c.intervals.begin(), c.intervals.end(), 4) != c.intervals.end() ? 4 : 5;
        Cell& cell = song.at(p, channel);
        if (&c != last) {
            cell.key = root_in(c, low);
            cell.instrument = instrument;
            cell.volume = volume;
            last = &c;
        }
        cell.fx = Fx::arpeggio;
        cell.param = third * 16 + 7;
    }
    if (to < song.rows())
        song.at(to, channel).key = KEY_OFF;
}

int melody(Song& song, int channel, int instrument, int start, const std::string& text, const MelodyStyle& style)
{
    std::istringstream in(text);
    std::string token;
    int p = start;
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
            song.at(p, channel).key = KEY_OFF;
            if (style.echo_channel >= 0 && p + style.echo_delay < song.rows())
                song.at(p + style.echo_delay, style.echo_channel).key = KEY_OFF;
        } else {
            int k = key(name) + style.transpose;
            Cell& cell = song.at(p, channel);
            cell.key = k;
            cell.instrument = instrument;
            cell.volume = style.volume;
            if (glide)
                cell.fx = Fx::tone_porta, cell.param = 0x30;
            if (style.vibrato_after > 0)
                for (int q = p + style.vibrato_after; q < p + length; ++q)
                    song.at(q, channel).fx = Fx::vibrato, song.at(q, channel).param = style.vibrato;
            if (style.echo_channel >= 0 && p + style.echo_delay < song.rows()) {
                Cell& echo = song.at(p + style.echo_delay, style.echo_channel);
                echo.key = k;
                echo.instrument = instrument;
                echo.volume = style.echo_volume;
            }
        }
        p += length;
    }
    return p;
}

void slide(Song& song, int channel, int from, int to, int per_tick)
{
    for (int p = from; p < to; ++p) {
        Cell& cell = song.at(p, channel);
        if (cell.fx == Fx::none)
            cell.fx = Fx::volume_slide, cell.param = per_tick;
    }
}

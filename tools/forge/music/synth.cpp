/*
 * Renders drums, basses, leads, bells and chords as float samples, from sine partials, filtered
 * noise or both. The drums push one frame at a time through noise and filters that carry state, so
 * frames must be made in order; the pitched sounds size their buffer first and then add each
 * partial onto it. One-shots finish in finish_one_shot, which fades both ends and normalises,
 * while make_looped only normalises because its join rests on whole-cycle partials. Noise, filters
 * and phases are local to a call, so results do not depend on the order of calls; only the sine
 * table is shared.
 */
#include "tools/forge/music/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace forge {
namespace {

// The exact π, not the show's four-digit SHOW_PI: no picture of the show turns with these sums.
using std::numbers::pi;

// Equal temperament around key 69, where 12 keys double the frequency: key 60 gives 440 ×
// 2^(-9/12), about 261.6 Hz.
double key_hz(double key)
{
    return 440.0 * std::pow(2.0, (key - 69.0) / 12.0);
}

// A fixed-seed noise source, so that every run makes the same samples.
struct Noise {
    // Must not start at zero: the shifts and xors map zero to itself, and next() would return -1
    // forever.
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the state to -1..1. The largest states round up to 2^32 as floats, so exactly 1 can
        // occur.
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// Sine by table: phase is a 32-bit fraction of a turn.
struct SineTable {
    std::array<float, 65536> values{};
    SineTable()
    {
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<float>(std::sin(2.0 * pi * static_cast<double>(i) / 65536.0));
    }
    // The top 16 bits pick the entry: 0x40000000, a quarter turn, reads entry 16384, where the
    // sine is 1.
    float at(uint32_t phase) const { return values[phase >> 16]; }
};

const SineTable& sine()
{
    // Built on the first call and then shared, so the 65536 sines are computed once.
    static const SineTable table;
    return table;
}

uint32_t phase_step(double hz, int rate)
{
    // Turns per frame scaled by 2^32, so that a phase wraps by plain unsigned overflow. A tone at
    // a quarter of the rate steps by 0x40000000.
    return static_cast<uint32_t>(std::llround(hz / rate * 4294967296.0) & 0xFFFFFFFF);
}

// One-pole filters for the noise of the drums.
struct LowPass {
    float a, y = 0;
    // a is the share of the gap to the input closed in one frame: 3000 Hz at 16726 frames per
    // second gives about 0.68.
    LowPass(double hz, int rate) : a(static_cast<float>(1.0 - std::exp(-2.0 * pi * hz / rate))) {}
    float run(float x) { return y += a * (x - y); }
};

// Returns what its low-pass leaves out, so it carries the same running state from frame to frame.
struct HighPass {
    LowPass low;
    HighPass(double hz, int rate) : low(hz, rate) {}
    float run(float x) { return x - low.run(x); }
};

// Scales to a common peak.
void normalise(Instrument& inst)
{
    float peak = 0;
    for (float v : inst.pcm)
        peak = std::max(peak, std::fabs(v));
    // A silent sample is left alone, as there is no peak to divide by.
    if (peak > 0)
        for (float& v : inst.pcm)
            v *= 0.95f / peak;
}

// Scales to a common peak and makes the very ends silent, so that a one-shot starts and stops
// without a step.
void finish_one_shot(Instrument& inst, double fade_in_seconds, double fade_out_seconds)
{
    auto& pcm = inst.pcm;
    // At least one frame each, so the first and last samples are multiplied by zero however short
    // the fade. 0.0005 s at 16726 gives 8 frames with gains 0, 1/8 and so on to 7/8.
    size_t in = std::max<size_t>(1, static_cast<size_t>(fade_in_seconds * inst.rate));
    size_t out = std::max<size_t>(1, static_cast<size_t>(fade_out_seconds * inst.rate));
    for (size_t i = 0; i < std::min(in, pcm.size()); ++i)
        pcm[i] *= static_cast<float>(i) / static_cast<float>(in);
    for (size_t i = 0; i < std::min(out, pcm.size()); ++i)
        pcm[pcm.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
    // Comes after the fades, since they can lower the peak.
    normalise(inst);
}

// Adds a sine partial starting at `amplitude` and falling by e every `decay_frames`, from `phase` on.
void add_fading_partial(std::vector<float>& pcm, double amplitude, double decay_frames, uint32_t phase, uint32_t step)
{
    // The factor for one frame; over decay_frames frames it multiplies up to 1/e, which saves an
    // exp per frame. pcm must already have its final size, as the loop only adds onto existing
    // frames.
    const double fall = std::exp(-1.0 / decay_frames);
    double level = amplitude;
    for (float& out : pcm) {
        out += static_cast<float>(level) * sine().at(phase);
        phase += step;
        level *= fall;
    }
}

size_t frames_for(double seconds, int rate)
{
    return static_cast<size_t>(seconds * rate);
}

// Amplitude of harmonic n of a wave (sign included), before filtering.
double harmonic(Wave wave, int n)
{
    switch (wave) {
    case Wave::saw:
        return 1.0 / n;
    case Wave::square:
        return n % 2 ? 1.0 / n : 0.0;
    case Wave::pulse25:
        // Every fourth harmonic vanishes up to rounding; the callers drop amplitudes that small.
        return std::sin(pi * n * 0.25) / n;
    case Wave::triangle:
        // Odd harmonics with alternating sign: n = 3 gives -1/9, n = 5 gives 1/25.
        return n % 2 ? ((n / 2) % 2 ? -1.0 : 1.0) / (double(n) * n) : 0.0;
    case Wave::sine:
        return n == 1 ? 1.0 : 0.0;
    case Wave::organ:
        return n == 1 ? 1.0 : n == 2 ? 0.5 : n == 3 ? 0.35 : n == 4 ? 0.2 : n == 6 ? 0.12 : n == 8 ? 0.08 : 0.0;
    }
    return 0.0;
}

// Gain is 0.71 at the cutoff and 0.24 an octave above it, nearing a fall with the square of the
// frequency.
double low_pass_gain(double hz, double cutoff)
{
    double x = hz / cutoff;
    return 1.0 / std::sqrt(1.0 + x * x * x * x);
}

}  // namespace

Instrument make_kick(const std::string& name, double punch)
{
    Instrument inst{name, {}, RATE_LOW, 60};
    const int rate = inst.rate;
    const size_t count = frames_for(0.42, rate);
    Noise noise(0x1234);
    LowPass click_filter(3000, rate);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / rate;
        double hz = 46.0 + (90.0 + 80.0 * punch) * std::exp(-t / 0.03);
        // The pitch moves, so the phase is summed frame by frame; hz × t would sweep wrongly. With
        // punch 1 the pitch falls from 216 Hz towards 46 Hz.
        phase += hz / rate;
        double body = std::sin(2 * pi * phase) * std::exp(-t / 0.22);
        double click = click_filter.run(noise.next()) * std::exp(-t / 0.004) * 0.6 * punch;
        // tanh bends loud peaks smoothly below 1 instead of cutting them off.
        inst.pcm.push_back(static_cast<float>(std::tanh(1.6 * (body + click))));
    }
    finish_one_shot(inst, 0.0005, 0.03);
    return inst;
}

Instrument make_snare(const std::string& name, double tone_hz, double noise_decay)
{
    Instrument inst{name, {}, RATE_HIGH, 60};
    const int rate = inst.rate;
    const size_t count = frames_for(0.32, rate);
    Noise noise(0x5a5a);
    HighPass high(900, rate);
    LowPass low(7000, rate);
    for (size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / rate;
        // The second tone, at 1.63 times the first, is no harmonic of it, so the pair sounds less
        // like a clear note.
        double tone = (std::sin(2 * pi * tone_hz * t) + 0.5 * std::sin(2 * pi * tone_hz * 1.63 * t)) * std::exp(-t / 0.045);
        double hiss = low.run(high.run(noise.next())) * std::exp(-t / noise_decay);
        inst.pcm.push_back(static_cast<float>(0.7 * tone + 1.3 * hiss));
    }
    finish_one_shot(inst, 0.0005, 0.04);
    return inst;
}

Instrument make_clap(const std::string& name)
{
    Instrument inst{name, {}, RATE_HIGH, 60};
    const int rate = inst.rate;
    const size_t count = frames_for(0.3, rate);
    Noise noise(0x7777);
    HighPass high(1000, rate);
    LowPass low(4500, rate);
    for (size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / rate;
        double bursts = 0;
        for (double start : {0.0, 0.011, 0.022})
            if (t >= start)
                bursts = std::max(bursts, std::exp(-(t - start) / 0.006));
        // The tail starts with the third burst. The comparison counts as 0 or 1 and holds the tail
        // back until then; otherwise, at 10 ms, it would stand at 0.8 and fill the gap where the
        // burst has fallen to 0.19.
        double envelope = std::max(bursts, 0.7 * std::exp(-(t - 0.022) / 0.09) * (t > 0.022));
        inst.pcm.push_back(static_cast<float>(low.run(high.run(noise.next())) * envelope));
    }
    finish_one_shot(inst, 0.0005, 0.04);
    return inst;
}

Instrument make_hat(const std::string& name, double decay_seconds)
{
    Instrument inst{name, {}, RATE_HIGH, 60};
    const int rate = inst.rate;
    // Four decay times bring the level to about 0.018, so little is cut off: a decay of 0.05 s
    // gives 0.22 s. The cap of 0.9 s bounds long decays.
    const size_t count = frames_for(std::min(4 * decay_seconds + 0.02, 0.9), rate);
    Noise noise(0x2468);
    HighPass high(6500, rate), high2(5000, rate);
    const std::array<double, 6> metal = {317.0, 465.0, 583.0, 809.0, 1087.0, 1411.0};
    for (size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / rate;
        double ring = 0;
        // Only the sign of each sine is used, which makes six square waves with rich overtones for
        // the high-passes to keep.
        for (double hz : metal)
            ring += std::sin(2 * pi * hz * 3.1 * t) > 0 ? 1.0 : -1.0;
        double v = high2.run(high.run(static_cast<float>(0.6 * noise.next() + 0.12 * ring)));
        inst.pcm.push_back(static_cast<float>(v * std::exp(-t / decay_seconds)));
    }
    finish_one_shot(inst, 0.0003, 0.01);
    return inst;
}

Instrument make_tom(const std::string& name)
{
    Instrument inst{name, {}, RATE_LOW, 60};
    const int rate = inst.rate;
    const size_t count = frames_for(0.5, rate);
    Noise noise(0x1357);
    LowPass low(2500, rate);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / rate;
        double hz = 120.0 + 70.0 * std::exp(-t / 0.06);
        // Summed for the same reason as in the kick; here the pitch settles from 190 Hz to 120 Hz.
        phase += hz / rate;
        double body = std::sin(2 * pi * phase) * std::exp(-t / 0.16);
        double skin = low.run(noise.next()) * std::exp(-t / 0.02) * 0.5;
        inst.pcm.push_back(static_cast<float>(std::tanh(1.3 * (body + skin))));
    }
    finish_one_shot(inst, 0.0005, 0.04);
    return inst;
}

Instrument make_crash(const std::string& name)
{
    Instrument inst{name, {}, RATE_HIGH, 60};
    const int rate = inst.rate;
    const size_t count = frames_for(2.2, rate);
    Noise noise(0x9abc);
    HighPass high(3500, rate);
    LowPass low(12000, rate);
    const std::array<double, 8> metal = {421.0, 587.0, 733.0, 1013.0, 1291.0, 1637.0, 2083.0, 2711.0};
    std::array<uint32_t, 8> phases{};
    for (size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / rate;
        double ring = 0;
        for (size_t k = 0; k < metal.size(); ++k) {
            phases[k] += phase_step(metal[k] * 2.3, rate);
            ring += sine().at(phases[k]);
        }
        double v = low.run(high.run(static_cast<float>(noise.next() + 0.08 * ring)));
        // A quick splash over a long wash; the weights add up to 1 at the first frame.
        double envelope = 0.35 * std::exp(-t / 0.08) + 0.65 * std::exp(-t / 0.7);
        inst.pcm.push_back(static_cast<float>(v * envelope));
    }
    finish_one_shot(inst, 0.0005, 0.3);
    return inst;
}

Instrument make_looped(const std::string& name, const VoiceSpec& tone)
{
    Instrument inst{name, {}, tone.rate, tone.root};
    const int rate = tone.rate;
    const int loop = static_cast<int>(std::lround(tone.loop_seconds * rate));
    const double step_hz = static_cast<double>(rate) / loop;  // every partial is a whole multiple of this
    const double target = key_hz(tone.root);
    // With a sub-octave the fundamental must be an even multiple, so that the sub is whole too.
    const int grain = tone.sub_octave ? 2 : 1;
    // The root is rounded to that grid: key 60 with a one-second loop has a 1 Hz step, so 261.63
    // Hz becomes multiple 262 and detune about 1.0014. The lower bound keeps base, and base / 2
    // for the sub, above zero.
    const long base = std::max<long>(grain, std::lround(target / step_hz / grain) * grain);
    inst.detune = base * step_hz / target;
    // Attack and decay come first, followed by exactly one pass of the loop.
    const size_t head = frames_for(tone.attack + tone.decay, rate);
    inst.pcm.assign(head + loop, 0.0f);

    // Exact periodic sine: the phase index of a partial of m steps at frame i is (m × i) mod loop.
    std::vector<float> table(loop);
    for (int i = 0; i < loop; ++i)
        table[i] = static_cast<float>(std::sin(2.0 * pi * i / loop));
    Noise phases(0x4242);
    auto add_partial = [&](long multiple, double amplitude, bool random_phase) {
        // The limit of 0.45 of the rate stays short of one half, above which partials would fold
        // back as false tones.
        if (multiple <= 0 || multiple * step_hz >= rate * 0.45 || std::fabs(amplitude) < 1e-4)
            return;
        // The noise value is brought to 0..1, so the index is at most loop - 1 even when next()
        // returns 1.
        long index = random_phase ? static_cast<long>((phases.next() + 1.0f) * 0.5f * (loop - 1)) : 0;
        const long m = multiple % loop;
        const float a = static_cast<float>(amplitude);
        for (float& out : inst.pcm) {
            out += a * table[index];
            // m and index are both below loop, so one subtraction is enough to wrap. After loop
            // frames the index is back where it began, which makes the join exact.
            index += m;
            if (index >= loop)
                index -= loop;
        }
    };
    for (int v = 0; v < tone.unison; ++v) {
        // Offsets are centred on the pitch: three voices get -1, 0 and 1 times spread_hz, two get
        // -0.5 and 0.5.
        double offset_hz = (tone.unison > 1) ? (v - (tone.unison - 1) / 2.0) * tone.spread_hz : 0.0;
        // Rounded to whole steps to keep the loop exact; an offset under half a step leaves the
        // voice at base.
        long voice = base + std::lround(offset_hz / step_hz);
        for (long n = 1; n * voice * step_hz < rate * 0.45; ++n) {
            double amplitude = harmonic(tone.wave, static_cast<int>(n)) * low_pass_gain(n * voice * step_hz, tone.cutoff_hz);
            // Dividing by unison keeps the total level steady as voices are added. Random phases
            // stop several voices from starting aligned and piling up into one peak.
            add_partial(n * voice, amplitude / tone.unison, tone.unison > 1);
        }
    }
    if (tone.sub_octave)
        add_partial(base / 2, tone.sub_level, false);

    // Envelope: a smooth rise, an optional fall to the sustain level, then constant through the loop.
    for (size_t i = 0; i < inst.pcm.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        double level = 1.0;
        // A zero attack or decay never enters its branch, so neither division meets a zero.
        // Halfway through a decay to 0.6 the level is 0.6 + 0.4 × 0.25 = 0.7.
        if (t < tone.attack) {
            double x = t / tone.attack;
            level = std::sin(0.5 * pi * x) * std::sin(0.5 * pi * x);
        } else if (t < tone.attack + tone.decay) {
            double x = (t - tone.attack) / tone.decay;
            level = tone.sustain + (1.0 - tone.sustain) * (1.0 - x) * (1.0 - x);
        } else {
            level = tone.sustain;
        }
        inst.pcm[i] *= static_cast<float>(level);
    }
    // No fades at the ends here: the loop runs to the last frame, and a fade would put a dip in
    // every pass.
    normalise(inst);
    inst.loop_start = static_cast<int>(head);
    inst.loop_end = static_cast<int>(head) + loop;
    return inst;
}

Instrument make_pluck(const std::string& name, int root, Wave wave, double length_seconds, double brightness)
{
    Instrument inst{name, {}, RATE_LOW, root};
    const int rate = inst.rate;
    const size_t count = frames_for(length_seconds, rate);
    const double f0 = key_hz(root);
    inst.pcm.assign(count, 0.0f);
    for (int n = 1; n * f0 < rate * 0.45; ++n) {
        double amplitude = harmonic(wave, n) * low_pass_gain(n * f0, 1500.0 + 4000.0 * brightness);
        // Skips rather than stops, because a wave's missing harmonics lie between present ones.
        if (std::fabs(amplitude) < 1e-4)
            continue;
        // For brightness below 1.2, higher partials die sooner: at 0.5 the divisor is 2.13 for n =
        // 1 and 7.8 for n = 10.
        double decay = length_seconds / (1.5 + 0.9 * n * (1.2 - brightness));
        add_fading_partial(inst.pcm, amplitude, decay * rate, 0, phase_step(n * f0, rate));
    }
    finish_one_shot(inst, 0.001, 0.05);
    return inst;
}

Instrument make_bell(const std::string& name, int root, double length_seconds)
{
    Instrument inst{name, {}, RATE_LOW, root};
    const int rate = inst.rate;
    const size_t count = frames_for(length_seconds, rate);
    const double f0 = key_hz(root);
    const std::array<std::pair<double, double>, 6> partials = {
        {{1.0, 1.0}, {2.0, 0.45}, {2.76, 0.35}, {4.07, 0.2}, {5.4, 0.12}, {8.93, 0.06}}};
    inst.pcm.assign(count, 0.0f);
    for (auto [ratio, amplitude] : partials) {
        if (ratio * f0 >= rate * 0.45)
            continue;
        // The fundamental gets a third of the length as its decay time, the partial at 8.93 about
        // a twelfth.
        double decay = length_seconds / (1.8 + 1.2 * ratio);
        add_fading_partial(inst.pcm, amplitude, decay * rate, 0, phase_step(ratio * f0, rate));
    }
    finish_one_shot(inst, 0.002, 0.08);
    return inst;
}

Instrument make_stab(const std::string& name, int root, const std::vector<int>& intervals, double length_seconds)
{
    Instrument inst{name, {}, RATE_LOW, root};
    const int rate = inst.rate;
    const size_t count = frames_for(length_seconds, rate);
    inst.pcm.assign(count, 0.0f);
    for (size_t v = 0; v < intervals.size(); ++v) {
        for (int detune : {-1, 1}) {
            // Two copies 0.25 % below and above the pitch beat against each other: around 440 Hz
            // they lie 2.2 Hz apart.
            const double f0 = key_hz(root + intervals[v]) * (1.0 + detune * 0.0025);
            for (int n = 1; n * f0 < rate * 0.45; ++n) {
                double amplitude = 1.0 / n * low_pass_gain(n * f0, 3500.0);
                // Brightness falls faster than loudness: the upper partials fade first.
                double decay = length_seconds / (1.2 + 0.35 * n);
                // Spreads the starting phases over notes and partials so that their peaks do not
                // coincide; overflow merely drops whole turns.
                const uint32_t phase = static_cast<uint32_t>(v * 0x2F000000u + n * 0x1300000u);
                add_fading_partial(inst.pcm, amplitude, decay * rate, phase, phase_step(n * f0, rate));
            }
        }
    }
    finish_one_shot(inst, 0.002, 0.06);
    return inst;
}

}  // namespace forge

// An in-place radix-2 FFT for measuring rendered music: the forge's spectrogram pictures use it in float,
// the music tests in double. The twiddle factors are computed in double either way.
#pragma once

#include <complex>
#include <numbers>
#include <utility>
#include <vector>

namespace forge {

// Transforms `a` in place; its size must be a power of two.
template <typename T>
void fft(std::vector<std::complex<T>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<T> w(std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(len)));
        for (size_t i = 0; i < n; i += len) {
            std::complex<T> wn(1, 0);
            for (size_t k = 0; k < len / 2; ++k) {
                std::complex<T> u = a[i + k], v = a[i + k + len / 2] * wn;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wn *= w;
            }
        }
    }
}

}  // namespace forge

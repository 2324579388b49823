/*
 * Estimates the fundamental's RMS and phase from the last cycle of samples. It fits a cosine and a
 * sine at the line frequency by least squares, over a window whose length comes from cycleSamples.
 */
#include "recorder/fundamental.h"

#include <cmath>
#include <numbers>

int cycleSamples(double samplesPerCycle)
{
    // The value is clamped to 1e6 before rounding so the int cannot overflow. For example, 19.6
    // gives 20, 1.2 gives 2, and infinity or NaN gives 2.
    return std::isfinite(samplesPerCycle) ? qMax(2, int(std::lround(qMin(samplesPerCycle, 1e6)))) : 2;
}

Phasor fundamental(const double *values, qsizetype count, double samplesPerCycle)
{
    Phasor p;
    if (!(samplesPerCycle >= 2) || !std::isfinite(samplesPerCycle))
        return p;
    const int n = cycleSamples(samplesPerCycle);
    if (count < n)
        return p;
    const double w = 2 * std::numbers::pi / samplesPerCycle;
    // The window is the last n samples, so the last one gives k = 0.
    const double *x = values + count - n;
    double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0;
    for (int i = 0; i < n; ++i) {
        if (std::isnan(x[i]))
            return p;
        const double k = w * double(i - (n - 1)); // the last sample is the time reference
        const double c = std::cos(k), s = std::sin(k);
        cc += c * c;
        ss += s * s;
        cs += c * s;
        xc += x[i] * c;
        xs += x[i] * s;
    }
    const double det = cc * ss - cs * cs;
    // A near-singular system, with det tiny against cc·ss, leaves the phasor invalid instead of
    // dividing by it.
    if (!(std::abs(det) > 1e-12 * cc * ss))
        return p;
    // x ≈ A·cos + B·sin = √2·rms·cos(k + angle): A = √2·rms·cos(angle), B = -√2·rms·sin(angle).
    const double a = (xc * ss - xs * cs) / det;
    const double b = (xs * cc - xc * cs) / det;
    p.valid = true;
    p.rms = std::hypot(a, b) / std::numbers::sqrt2;
    p.angle = std::atan2(-b, a) * 180 / std::numbers::pi;
    // atan2 can return exactly -180; it becomes 180 to keep the angle in (-180, 180].
    if (p.angle <= -180)
        p.angle += 360;
    return p;
}

#pragma once
// The fundamental of a signal over one cycle (a one-cycle DFT): its RMS and
// its angle, as a relay measures it. The cycle is the samples that end at a
// given one; where the sampling rate is not a whole multiple of the line
// frequency, the cosine and sine of the cycle are no longer orthogonal and the
// two are solved together (least squares), which gives the plain DFT when it
// is a whole multiple.
#include <QtGlobal>

struct Phasor
{
    bool valid = false;
    double rms = 0;
    double angle = 0; // degrees in (-180, 180]: x(t) = √2·rms·cos(ω(t - t_last) + angle)
};

// The count samples ending at values[count - 1], samplesPerCycle apart per
// cycle of the fundamental. Invalid when the window holds fewer samples than
// a cycle (rounded) or a missing (NaN) value.
Phasor fundamental(const double *values, qsizetype count, double samplesPerCycle);

// The samples of one cycle: samplesPerCycle rounded, at least 2.
int cycleSamples(double samplesPerCycle);

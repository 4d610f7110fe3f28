// Faults are found by testing each divisor and each stored magnitude, never by FPU traps.
#pragma once

#include <cmath>

#include "calc/extended.h"
#include "calc/motional.h"

namespace quarvo::ext {

// The fault a division would raise, decided before it is carried out.
inline TCalcFault DivisionFault(const Extended& dividend, const Extended& divisor) {
    if (divisor != 0)
        return cfNone;
    return dividend == 0 ? cfInvalidOp : cfZeroDivide;
}

// Rounds to double for storing. Nothing is stored when the value leaves the double range.
inline TCalcFault Store(const Extended& value, double& field) {
    const double rounded = ToDouble(value);
    if (std::isnan(rounded))
        return cfInvalidOp;
    if (std::isinf(rounded))
        return cfOverflow;
    field = rounded;
    return cfNone;
}

} // namespace quarvo::ext

// Constants of the crystal arithmetic, each the extended value nearest the exact one.
#pragma once

#include "calc/extended.h"

namespace quarvo::ext {

struct Constants {
    Extended twoPi;
    Extended fourPiSquared; // (2 pi)^2 formed from the extended 2 pi
    Extended tenE6 = 1e6;
    Extended tenE9 = 1e9;
    Extended tenE12 = 1e12;
    Extended tenE15 = 1e15;
    Extended tenEm3;
    Extended tenEm15;
    Extended unitThreshold; // 0.1 MHz: below it the difference is shown in kHz
    Extended loadStep;      // 0.04 pF between curve points
};

// Built once; a quotient of exact values is the nearest extended value of the exact quotient.
inline const Constants& TheConstants() {
    static const Constants c = [] {
        Constants k;
        // 2 pi = 0xC90FDAA22168C234C4C6... * 2^-61; the dropped bits round the last digit up.
        k.twoPi = FromBits(0xC90FDAA22168C235u, -61);
        k.fourPiSquared = k.twoPi * k.twoPi;
        k.tenEm3 = Extended(1) / Extended(1000);
        k.tenEm15 = Extended(1) / k.tenE15;
        k.unitThreshold = Extended(1) / Extended(10);
        k.loadStep = Extended(1) / Extended(25);
        return k;
    }();
    return c;
}

} // namespace quarvo::ext

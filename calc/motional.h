// Equivalent circuit of a quartz crystal from four measuring points of a network analyser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarvo {

// The entered measuring points, in the units the analyser shows.
struct TMeasuringPoints {
    double fLow = 0; // MHz, phase -45 deg
    double fHi = 0;  // MHz, phase +45 deg
    double Rs0 = 0;  // ohm, phase passes 0 deg
    double fs = 0;   // MHz, X passes from - to +; carried, never read by the calculation
    double fa = 0;   // MHz, X passes from + to - (parallel resonance)
};

// The equivalent circuit: series branch Rm, Lm, Cm shunted by C0.
struct TMotionalParameters {
    double Rm = 0; // ohm
    double Cm = 0; // fF
    double Lm = 0; // mH
    double fs = 0; // Hz
    double Q = 0;
    double fa = 0; // Hz
    double C0 = 0; // pF
};

// Intermediate values of the last calculation. One instance is handed to every calculation;
// fields a faulting calculation does not reach keep their previous values.
struct TCalcDiagnostics {
    double Lower = 0;           // MHz
    double Upper = 0;           // MHz
    double PhaseLow = 0;        // degree
    double PhaseHigh = 0;       // degree
    double PhaseDifference = 0; // degree
    double Difference = 0;      // in DifferenceUnit
    std::string DifferenceUnit = "MHz";
    double Rs = 0;        // ohm
    double faEntered = 0; // MHz, unscaled
    double X = 0;         // ohm
    std::vector<std::string> Lines{"Memo1"};
};

enum TCalcFault {
    cfNone,
    cfZeroDivide, // a non-zero value divided by zero
    cfInvalidOp,  // zero divided by zero
    cfOverflow,   // a value beyond the double range when rounded to double
};

// Runs the whole calculation. Clears Params first; on a fault, exactly the fields of the steps
// before the faulting one are set. The diagnostic lines use the user's decimal separator.
TCalcFault CalculateMotionalParameters(const TMeasuringPoints& Points, TMotionalParameters& Params,
                                       TCalcDiagnostics& Diagnostics);

// The message of a fault, without a full stop; empty for cfNone.
std::string CalcFaultMessage(TCalcFault Fault);

// General number format: 15 significant digits, plain decimal from 0.0001 up to below 1E15,
// scientific outside ("1.5E-7"), no trailing zeros. -0 and 0 give "0". The separator is UTF-8
// text and may be longer than one byte.
std::string FormatGeneral(double Value, std::string_view decimalSeparator);

} // namespace quarvo

#include "sweep/sweep.h"

namespace quarvo::sweep {

Complex ImpedanceFromS(Complex s, Fixture fixture, double referenceOhm) {
    if (fixture == Fixture::Reflection)
        return referenceOhm * (1.0 + s) / (1.0 - s);
    return 2.0 * referenceOhm * (1.0 / s - 1.0);
}

Complex SFromImpedance(Complex z, Fixture fixture, double referenceOhm) {
    if (fixture == Fixture::Reflection)
        return (z - referenceOhm) / (z + referenceOhm);
    return 2.0 * referenceOhm / (2.0 * referenceOhm + z);
}

Complex ProcedureGamma(Complex z) {
    return SFromImpedance(z, Fixture::Reflection, kProcedureReferenceOhm);
}

} // namespace quarvo::sweep

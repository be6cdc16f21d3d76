// The integration entry points for integrands behind the IntegrationFNC interface.
#include "anim/integration.h"

float TrapezoidSum(float x, const IntegrationFNC& f, int m)
{
    return integration_detail::PerTermSum(
        x, [&f](float t) { return f.Evaluate(t); }, m);
}

float Integrate(float x, const IntegrationFNC& f, int levels)
{
    return IntegrateWith(
        x, [&f](float t) { return f.Evaluate(t); }, levels);
}

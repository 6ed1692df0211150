#include "geometry/vec3.h"

#include <cmath>

int FloatToInt(float x)
{
    return (int)x;
}

double FloatMod(float a, float b)
{
    // The double quotient is truncated as it stands, never rounded to float.
    double quotient = std::trunc((double)a / (double)b);
    return (double)a - (double)b * quotient;
}

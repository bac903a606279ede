#include "Math/Vector.h"

const FVector FVector::ZeroVector(0.0, 0.0, 0.0);

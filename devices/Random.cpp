/*
 * Stores the generator state that Random(n) advances.
 */
#include "devices/Random.h"

// Unseeded, the first draw makes seed 1 and returns 0.
TRandomGenerator RandomGenerator;

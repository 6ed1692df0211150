/*
 * Defines the single animation phase shared across the program, starting at 0.
 */
#include "geometry/anim_phase.h"

float AnimPhase = 0.0f;

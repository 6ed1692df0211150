#pragma once

// The animation phase in [0, 1). The frame tick advances it; the mesh reads it.
extern float AnimPhase;

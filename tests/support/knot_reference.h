#pragma once

#include "geometry/vec3.h"

// The tube's vertex of ring i and sample j at a phase, computed the long way:
// the whole curve and moving frame evaluated again for every vertex, with no
// guard on the principal normal. Tests and benchmarks compare the mesh to it.
Vec3 ReferenceVertex(float phase, int i, int j);

// Fills out[] (VERTEX_COUNT entries) with ReferenceVertex for every vertex.
void BuildReferenceVertices(float phase, Vec3* out);

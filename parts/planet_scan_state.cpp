// The planet-scan part's shared record.
#include "parts/planet_scan_state.h"

namespace {

PlanetScanPart g_part;

}  // namespace

PlanetScanPart& planet_scan() { return g_part; }

std::span<Vertex3D> planet_vertices() { return g_part.vertices; }

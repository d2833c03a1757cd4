// IM fragment instances of a molecule and their rigid-body poses. Atom
// names "fragment:type#k" map each atom onto template atom "type" of
// instance k of a fragment of the block; a pose places the template (and its
// sites) on the instance's atoms. Coordinates in the molecule record's unit.
#pragma once
#include <cstdint>

#include "models/mm/im/im_data.hpp"

namespace qv {

// Translation c and unit quaternion q = (x, y, z, w), w >= 0, of one
// instance: an atom of the template at t sits at R(q) t + c (R of rot33q).
struct ImPose {
  double c[3];
  double q[4];
};
static_assert(sizeof(ImPose) == 7 * sizeof(double));

// Instance tables of n atoms (z atomic numbers, names 32 bytes per atom):
// order (n) the atoms by instance, fragment and template atom; start (n + 1)
// the first position of each instance in order, start[K] = n; frag (n) the
// fragment of each instance. Returns K, 0 for n <= 0, -1 when the names do
// not make complete instances of the block's fragments.
int im_str(int32_t* order, int32_t* start, int32_t* frag, const int32_t* z, const char* names, const ImData* b, int n);

// Three-way order of two atom keys (template atom, fragment, instance):
// by instance, then fragment, then template atom.
int im_icmp(const void* a, const void* b);

// Poses of the K instances of im_str, from the coordinates x (3 per atom).
void im_zn(ImPose* poses, const double* x, const int32_t* order, const int32_t* start, const int32_t* frag,
           const ImData* b, int n, int K);

// Pose of one instance whose atoms, in template order, are list[0 .. N-1]:
// the centroid and the rotation that best lays the centred template on them.
void im_zr(ImPose* pose, const double* x, const int32_t* list, const ImFragment* f);

// The fragment's M site positions (3 each) placed by the pose.
void im_xz(double* sites, const ImPose* pose, const ImFragment* f);

// Adds h sum_j |x_j - (R(q) t_j + c)|^2 of every instance, or of one.
void im_Ex(double* energy, const double* x, const ImPose* poses, const int32_t* order, const int32_t* start,
           const int32_t* frag, const ImData* b, int K);
void im_Exz(double* energy, const ImPose* pose, const double* x, const int32_t* list, const ImFragment* f);

}  // namespace qv

// Instances and poses of the IM model.
//
// The pose is the least-squares superposition of the centred template on the
// instance's atoms: with M = sum_j d_j t_j^T (d_j the atoms about their
// centroid), sum_j d_j . R(q) t_j is the quadratic form q^T K q of the 4 x 4
// key matrix of rot44q33, so the best unit q is the eigenvector of its
// largest eigenvalue (Horn, J. Opt. Soc. Am. A 4, 629 (1987)). Tested by
// rotating a template with random quaternions and by perturbing fitted poses.
#include <cstdio>
#include <cstring>
#include <vector>

#include "geometry/structures/rotation_kernels.hpp"
#include "models/mm/im/im_instances.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/sorting.hpp"

namespace qv {

namespace {

int find_fragment(const ImData* b, const char* name) {
  for (int f = 0; f < b->count; ++f)
    if (std::strcmp(b->frag[f].name, name) == 0) return f;
  return -1;
}

int find_type(const ImFragment& g, const char* type) {
  for (int j = 0; j < g.n; ++j)
    if (std::strcmp(g.type[j], type) == 0) return j;
  return -1;
}

// Key (template atom, fragment, instance) of one atom name, false when it
// does not name a template atom of the block with this atomic number.
bool atom_key(int32_t* key, const char* name, int z, const ImData* b) {
  char s[kImName + 1];
  const size_t len = strnlen(name, kImName);
  std::memcpy(s, name, len);
  s[len] = '\0';
  char* colon = std::strchr(s, ':');
  if (!colon) return false;
  char* hash = std::strchr(colon + 1, '#');
  if (!hash) return false;
  *colon = *hash = '\0';
  int k = 0;
  if (std::sscanf(hash + 1, "%d", &k) != 1 || k < 1) return false;
  const int f = find_fragment(b, s);
  if (f < 0) return false;
  const int j = find_type(b->frag[f], colon + 1);
  if (j < 0 || b->frag[f].z[j] != z) return false;
  key[0] = j;
  key[1] = f;
  key[2] = k;
  return true;
}

// R(q) t + c.
void place(double* y, const double* R, const ImPose* p, const double* t) {
  for (int r = 0; r < 3; ++r) y[r] = R[3 * r] * t[0] + R[3 * r + 1] * t[1] + R[3 * r + 2] * t[2] + p->c[r];
}

}  // namespace

int im_icmp(const void* a, const void* b) {
  const int32_t* x = static_cast<const int32_t*>(a);
  const int32_t* y = static_cast<const int32_t*>(b);
  for (int k = 2; k >= 0; --k) {
    if (x[k] != y[k]) return x[k] < y[k] ? -1 : 1;
  }
  return 0;
}

int im_str(int32_t* order, int32_t* start, int32_t* frag, const int32_t* z, const char* names, const ImData* b,
           int n) {
  if (n <= 0) return 0;
  if (b->count < 1) return -1;
  std::vector<int32_t> key(3 * static_cast<size_t>(n)), tmp(n);
  int K = 0;
  for (int a = 0; a < n; ++a) {
    if (!atom_key(&key[3 * a], names + static_cast<size_t>(kImName) * a, z[a], b)) return -1;
    if (key[3 * a + 2] > K) K = key[3 * a + 2];
  }
  // An instance number above n leaves some instance without atoms.
  if (K > n) return -1;
  icsort(key.data(), order, tmp.data(), im_icmp, 3 * sizeof(int32_t), n);
  for (int k = 0; k < K; ++k) start[k] = -1;
  for (int p = 0; p < n; ++p) {
    const int32_t* ka = &key[3 * order[p]];
    if (start[ka[2] - 1] < 0) {
      start[ka[2] - 1] = p;
      frag[ka[2] - 1] = ka[1];
    }
  }
  start[K] = n;
  // Sorted, an instance is complete when its atoms are template atoms
  // 0 .. N-1 of its one fragment, in turn.
  for (int k = 0; k < K; ++k) {
    if (start[k] < 0) return -1;
    const ImFragment& g = b->frag[frag[k]];
    const int end = k + 1 < K ? start[k + 1] : n;
    if (end - start[k] != g.n) return -1;
    for (int j = 0; j < g.n; ++j) {
      const int32_t* ka = &key[3 * order[start[k] + j]];
      if (ka[0] != j || ka[1] != frag[k]) return -1;
    }
  }
  return K;
}

void im_zr(ImPose* pose, const double* x, const int32_t* list, const ImFragment* f) {
  const int N = f->n;
  double c[3] = {0.0, 0.0, 0.0};
  for (int j = 0; j < N; ++j)
    for (int r = 0; r < 3; ++r) c[r] += x[3 * list[j] + r];
  for (int r = 0; r < 3; ++r) pose->c[r] = c[r] / N;
  double M[9] = {};
  for (int j = 0; j < N; ++j)
    for (int r = 0; r < 3; ++r) {
      const double d = x[3 * list[j] + r] - pose->c[r];
      for (int s = 0; s < 3; ++s) M[3 * r + s] += d * f->xa[j][s];
    }
  double K4[10], V[16], e[4];
  rot44q33(K4, M);
  jacdiag(K4, V, e, 4, 0);
  const double sign = V[12 + 3] < 0.0 ? -1.0 : 1.0;
  for (int r = 0; r < 4; ++r) pose->q[r] = sign * V[12 + r];
}

void im_zn(ImPose* poses, const double* x, const int32_t* order, const int32_t* start, const int32_t* frag,
           const ImData* b, int n, int K) {
  (void)n;
  for (int k = 0; k < K; ++k) im_zr(&poses[k], x, order + start[k], &b->frag[frag[k]]);
}

void im_xz(double* sites, const ImPose* pose, const ImFragment* f) {
  double R[9];
  rot33q(R, pose->q);
  for (int s = 0; s < f->m; ++s) place(sites + 3 * s, R, pose, f->xs[s]);
}

void im_Exz(double* energy, const ImPose* pose, const double* x, const int32_t* list, const ImFragment* f) {
  double R[9], y[3], sum = 0.0;
  rot33q(R, pose->q);
  for (int j = 0; j < f->n; ++j) {
    place(y, R, pose, f->xa[j]);
    for (int r = 0; r < 3; ++r) {
      const double d = x[3 * list[j] + r] - y[r];
      sum += d * d;
    }
  }
  *energy += f->h * sum;
}

void im_Ex(double* energy, const double* x, const ImPose* poses, const int32_t* order, const int32_t* start,
           const int32_t* frag, const ImData* b, int K) {
  for (int k = 0; k < K; ++k) im_Exz(energy, &poses[k], x, order + start[k], &b->frag[frag[k]]);
}

}  // namespace qv

// Symmetry-unique atoms and symmetric coordinates.
//
// The first atom of each orbit is snapped onto the element it lies on (the
// first in class order, so the site of highest symmetry); its images under
// the operations give the orbit, and the other atoms are matched to the
// images by distance. The symmetric displacements of an orbit are those of
// its representative along the d directions its site leaves free (none at
// the origin of a non-polar group, the axis, the two in-plane directions, or
// all three), carried to every atom of the orbit by the operation that
// produced its image: B_a = (e_1 M, ..., e_d M) / sqrt(h), h the orbit size,
// so that the blocks of all atoms together have orthonormal columns and
// B B^T is the projector onto totally symmetric Cartesian vectors.
//
// Units: bohr. Operations act on row vectors from the right.
//
// Tests: tests/molecule/molecule_basis/symmetry_unique_test.cpp (orbit offsets of a table of
// molecules, orthonormality, invariance of symmetrised coordinates,
// gradients and Hessians under every operation, against the group average).
#include "molecule/molecule_basis/symmetry_unique.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "molecule/molecule_basis/point_group.hpp"
#include "molecule/molecule_basis/symmetry_ops.hpp"
#include "numlib/numerics/points.hpp"
#include "numlib/numerics/index_arrays.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {
namespace {

constexpr double kNoDistance = 4294967296.0;  // larger than any distance between an atom and an image

int free_coordinates(const int32_t* map, const int32_t* offsets, int64_t a) {
  return offsets[map[a] + 1] - offsets[map[a]];
}

}  // namespace

int symkx(double* pos, const double* elements, const int32_t* kinds, int nelements, int nonpolar, double tol) {
  const double tol2 = tol * tol;
  const double e2 = r3dot(pos, pos);
  const double e = std::sqrt(e2);
  if (nonpolar != 0 && e <= tol) {
    clear(pos, 3, 0.0);
    return -3;
  }
  for (int i = 0; i < nelements; ++i) {
    const double* a = elements + 3 * i;
    const double g = r3dot(a, pos);
    if (kinds[i] < 0) {
      if (tol2 > g * g) {
        add(pos, a, 3, -g);
        return i;
      }
    } else if (tol2 > e2 - g * g) {
      // The point keeps its distance from the origin.
      copy(pos, a, 3);
      scale(pos, 3, g < 0.0 ? -e : e);
      return i;
    }
  }
  return -1;
}

int symun(double* blocks, int32_t* map, int32_t* offsets, double* xyz, const int32_t* types, const double* ops,
          double tol, const double* elements, const int32_t* kinds, const int32_t* cls, const int32_t* images, int nops,
          int nelements, int nonpolar, int natoms) {
  if (nops < 1 || nops > kSymMaxOps) stopf(" symun: %d operations, 1 to %d allowed\n", nops, kSymMaxOps);
  const double tol2 = tol * tol;
  iclear(map, -1, natoms);
  offsets[0] = 0;
  clear(blocks, 9 * static_cast<int64_t>(natoms), 0.0);
  const int end = (nelements > 0 ? cls[nelements - 1] : 0) + 1;
  const int group_order = images[end];

  double img[3 * kSymMaxOps];
  int32_t from_op[kSymMaxOps], owner[kSymMaxOps];
  double dist[kSymMaxOps];
  int orbit = 0;
  for (int64_t c = 0; c < natoms; ++c) {
    if (map[c] != -1) continue;
    // Site of the representative and the directions it may move along.
    double point[3], dirs[9];
    copy(point, xyz + 3 * c, 3);
    const int site = symkx(point, elements, kinds, nelements, nonpolar, tol);
    int d, h;
    if (site == -3) {
      d = 0;
      h = 1;
      clear(point, 3, 0.0);
    } else if (site >= 0 && site < nelements) {
      const double* a = elements + 3 * site;
      h = images[cls[site]];
      if (kinds[site] > 0) {
        d = 1;
        copy(dirs, a, 3);
        const double t = r3dot(point, a);
        copy(point, a, 3);
        scale(point, 3, t);
      } else {
        d = 2;
        double e1[3], e2[3];
        r3cross(e1, point, a);
        const double len = std::sqrt(r3dot(e1, e1));
        if (len > tol) {
          scale(e1, 3, 1.0 / len);
        } else {
          // At the origin (Cs) the point names no in-plane direction.
          double spare[3];
          a3vec(e1, spare, a);
        }
        r3cross(e2, e1, a);
        const double t1 = r3dot(point, e1), t2 = r3dot(point, e2);
        for (int k = 0; k < 3; ++k) point[k] = t1 * e1[k] + t2 * e2[k];
        copy(dirs, e2, 3);
        copy(dirs + 3, e1, 3);
      }
    } else {
      d = 3;
      h = group_order;
      clear(dirs, 9, 0.0);
      dirs[0] = dirs[4] = dirs[8] = 1.0;
    }

    // Distinct images of the point.
    int kept = 0;
    for (int op = 0; op < nops; ++op) {
      double* p = img + 3 * kept;
      r3apply(p, point, ops + 9 * static_cast<int64_t>(op));
      bool known = false;
      for (int k = 0; k < kept && !known; ++k) known = dist2(img + 3 * k, p, 3) <= tol2;
      if (known) continue;
      from_op[kept++] = op;
    }
    if (kept != h) {
      std::printf(" nu=%d,%d\n", h, kept);
      return -1;
    }

    // Each image goes to the nearest atom of the representative's type.
    for (int k = 0; k < kept; ++k) {
      owner[k] = -1;
      dist[k] = kNoDistance;
    }
    int64_t j0 = 0;
    while (map[j0] != -1) ++j0;
    for (int64_t j = j0; j < natoms; ++j) {
      if (types != nullptr && types[j] != types[c]) continue;
      int best = -1;
      double best_d = 0.0;
      for (int k = 0; k < kept; ++k) {
        const double dd = std::sqrt(dist2(xyz + 3 * j, img + 3 * k, 3));
        if (dist[k] > dd && (best < 0 || dd < best_d)) {
          best = k;
          best_d = dd;
        }
      }
      if (best >= 0) {
        owner[best] = static_cast<int32_t>(j);
        dist[best] = best_d;
      }
    }

    const double s = 1.0 / std::sqrt(static_cast<double>(h));
    for (int k = 0; k < kept; ++k) {
      if (owner[k] < 0) {
        std::printf("ir:");
        primat(owner, 1, kept, 0);
        return -1;
      }
      const int64_t v = owner[k];
      map[v] = orbit;
      double* B = blocks + 9 * v;
      clear(B, 9, 0.0);
      const double* M = ops + 9 * static_cast<int64_t>(from_op[k]);
      for (int t = 0; t < d; ++t) {
        r3apply(B + 3 * t, dirs + 3 * t, M);
        scale(B + 3 * t, 3, s);
      }
    }
    copy(xyz + 3 * c, point, 3);
    offsets[orbit + 1] = offsets[orbit] + d;
    ++orbit;
  }
  for (int64_t a = 0; a < natoms; ++a) {
    if (map[a] != -1) continue;
    std::printf("m:");
    primat(map, 1, natoms, 0);
    return -1;
  }
  return orbit;
}

void symm_g(double* s, const double* v, const double* blocks, const int32_t* map, const int32_t* offsets, int natoms) {
  for (int64_t a = 0; a < natoms; ++a) {
    const int d = free_coordinates(map, offsets, a);
    if (d > 0) mulmv(blocks + 9 * a, v + 3 * a, s + offsets[map[a]], d, 3, -1, 1.0, 1.0);
  }
}

void symm_x(double* v, const double* s, const double* blocks, const int32_t* map, const int32_t* offsets, int natoms) {
  for (int64_t a = 0; a < natoms; ++a) {
    const int d = free_coordinates(map, offsets, a);
    if (d > 0) mulmv(blocks + 9 * a, s + offsets[map[a]], v + 3 * a, 3, d, 1, 1.0, 1.0);
  }
}

void symm_H(double* Hs, const double* H, const double* blocks, const int32_t* map, const int32_t* offsets, int natoms) {
  // submat only reads A when taking a block out.
  double* Hr = const_cast<double*>(H);
  for (int64_t a = 0; a < natoms; ++a) {
    const int da = free_coordinates(map, offsets, a);
    if (da == 0) continue;
    const double* Ba = blocks + 9 * a;
    for (int64_t b = 0; b <= a; ++b) {
      const int db = free_coordinates(map, offsets, b);
      if (db == 0) continue;
      const double* Bb = blocks + 9 * b;
      double Hba[9], T[9], X[9], S[9];
      submat(Hr, Hba, 0, 0, kStorePacked, static_cast<int>(3 * b), static_cast<int>(3 * a), 3, 3, 1);
      // T = H_ba B_a (3 x da), X = B_b^T T (db x da), all column by column.
      for (int j = 0; j < da; ++j) {
        for (int k = 0; k < 3; ++k) {
          T[k + 3 * j] = Hba[k] * Ba[3 * j] + Hba[k + 3] * Ba[3 * j + 1] + Hba[k + 6] * Ba[3 * j + 2];
        }
      }
      for (int j = 0; j < da; ++j) {
        for (int i = 0; i < db; ++i) X[i + db * j] = r3dot(Bb + 3 * i, T + 3 * j);
      }
      // The pair (a, b) of one orbit lands on the diagonal block twice: X and X^T.
      if (map[a] == map[b] && a != b) tposm(X, X, da, 1.0, 1.0);
      const int rb = offsets[map[b]], ca = offsets[map[a]];
      submat(Hs, S, 0, 0, kStorePacked, rb, ca, db, da, 1);
      add(S, X, static_cast<int64_t>(db) * da, 1.0);
      submat(Hs, S, 0, 0, kStorePacked, rb, ca, db, da, 0);
    }
  }
}

void symm_H_test(double* Hs, const double* H, const double* blocks, const int32_t* map, const int32_t* offsets,
                 int natoms) {
  int32_t top = -1;
  for (int64_t a = 0; a < natoms; ++a) top = map[a] > top ? map[a] : top;
  const int n = offsets[top + 1];
  const int64_t ncart = 3 * static_cast<int64_t>(natoms);
  double* work = arena_alloc<double>(2 * ncart);
  double* u = work;
  double* w = work + ncart;
  for (int64_t i = 0; i < n; ++i) {
    clear(u, n, 0.0);
    u[i] = 1.0;
    clear(w, ncart, 0.0);
    symm_x(w, u, blocks, map, offsets, natoms);
    mulmv(H, w, u, static_cast<int>(ncart), static_cast<int>(ncart), kStorePacked, 1.0, 0.0);
    clear(w, n, 0.0);
    symm_g(w, u, blocks, map, offsets, natoms);
    copy(Hs + packed_size(i), w, i + 1);
  }
  arena_free(work);
}

}  // namespace qv

// Bonds and redundant internal-coordinate sets.
//
// Bonds: covalent when d <= ra + rb + 4 s ra rb/(ra + rb) (s = 0.3, radii
// rcov); then hydrogen bonds H...N, O, F, S when d <= 2 s rcov(H) + rhyd, but
// never between atoms with a common neighbour; then the fragments of the bond
// graph are joined, closest pair first, with every pair of the two fragments
// within 1.3 times that distance, until the graph is connected. Along a run
// of structures a covalent bond stays past its cut while within kBondKeep
// times it: O-O of H2O2 at MP2/6-31G is 1.5685 A at the minimum, past 1.56,
// and a set without it took the two H...O contacts instead and never settled.
// Sets: every bond a stretch; every pair of bonds at an atom a bend unless
// nearly straight (sine <= 0.1); torsions about every bond whose
// neighbouring angles are not nearly straight (sine > 0.25), skipping
// four-membered rings; extra torsions at planar centres; chains of collinear
// atoms get torsions across the chain and pairs of linear-bend components
// (a centre that no atom off the chain serves at sine 0.25 takes its pairs
// at the plain bends' 0.1); a centre with its pair keeps no plain bend
// (single structures).
// The emission order follows the neighbour order of the bond table, which is
// the order in which bonds are found.
//
// Tests: tests/geometry/coordinates/coordinate_sets_test.cpp (water, carbon
// dioxide, the 175, 170 and 160 degree cases, a chain bent at the window's edge,
// two waters, hydrogen-bond thresholds, the MaxK limit).
#include "geometry/coordinates/coordinate_sets.hpp"

#include <cmath>
#include <cstdio>

#include "geometry/coordinates/coordinate_list.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Covalent radii in Angstrom by atomic number 0 .. 105.
constexpr double kRcovAngstrom[106] = {
    0.00, 0.35, 0.20, 1.45, 1.05, 0.85, 0.70, 0.65, 0.60, 0.50,  //
    0.40, 1.80, 1.50, 1.25, 1.10, 1.00, 1.00, 1.00, 0.90, 2.20,  //
    1.80, 1.60, 1.40, 1.35, 1.40, 1.40, 1.40, 1.35, 1.35, 1.35,  //
    1.35, 1.30, 1.25, 1.15, 1.15, 1.15, 1.00, 2.35, 2.00, 1.80,  //
    1.55, 1.45, 1.45, 1.35, 1.30, 1.35, 1.40, 1.60, 1.55, 1.55,  //
    1.45, 1.45, 1.40, 1.40, 1.30, 2.35, 1.98, 1.69, 1.65, 1.65,  //
    1.64, 1.65, 1.66, 1.85, 1.61, 1.59, 1.59, 1.58, 1.57, 1.56,  //
    1.70, 1.56, 1.44, 1.34, 1.30, 1.28, 1.26, 1.26, 1.29, 1.34,  //
    1.44, 1.55, 1.54, 1.52, 1.53, 1.53, 1.50, 2.70, 2.23, 1.87,  //
    1.78, 1.61, 1.40, 1.40, 1.40, 1.40, 1.40, 1.40, 1.40, 1.40,  //
    1.40, 1.40, 1.40, 1.40, 1.40, 1.40};

constexpr double kAngstromPerBohr = 0.529177249;
constexpr int kMaxB = 64;  // neighbours per atom in the set builders

int element(int z) {
  if (z < 0) z = -z;
  return z > 105 ? 105 : z;
}

double rcov(int z) { return kRcovAngstrom[element(z)] / kAngstromPerBohr; }

// Hydrogen-bond lengths of the acceptors N, O, F and S (Angstrom), 0 otherwise.
double rhyd(int z) {
  switch (element(z)) {
    case 7:
      return 1.91 / kAngstromPerBohr;
    case 8:
      return 1.89 / kAngstromPerBohr;
    case 9:
      return 1.78 / kAngstromPerBohr;
    case 16:
      return 2.44 / kAngstromPerBohr;
    default:
      return 0.0;
  }
}

double distance(const double* x, int a, int b) {
  const double dx = x[3 * a] - x[3 * b], dy = x[3 * a + 1] - x[3 * b + 1], dz = x[3 * a + 2] - x[3 * b + 2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

struct Bonds {
  int32_t* nb;
  int32_t* count;
  int maxb;
  const int32_t* row(int a) const { return nb + static_cast<int64_t>(a) * maxb; }
  int occurrences(int a, int b) const {
    int n = 0;
    for (int s = 0; s < count[a]; ++s) n += row(a)[s] == b ? 1 : 0;
    return n;
  }
  bool bonded(int a, int b) const { return occurrences(a, b) > 0; }
  void add(int a, int b) {
    if (count[a] >= maxb || count[b] >= maxb) stopf(" too many bonds.\n");
    nb[static_cast<int64_t>(a) * maxb + count[a]++] = b;
    nb[static_cast<int64_t>(b) * maxb + count[b]++] = a;
  }
  // Adds the bond unless it is known; a bond known in one direction only is an inconsistent table.
  void add_new(int a, int b) {
    const int mutual = occurrences(a, b) + occurrences(b, a);
    if (mutual == 2) return;
    if (mutual == 1) stopf("connect?\n");
    add(a, b);
  }
};

}  // namespace

double rbond(int Za, int Zb, int covalent, double s) {
  if (covalent != 0) {
    const double ra = rcov(Za), rb = rcov(Zb);
    return ra + rb > 0 ? ra + rb + 4.0 * s * ra * rb / (ra + rb) : 0.0;
  }
  const int lo = element(Za) < element(Zb) ? element(Za) : element(Zb);
  const int hi = element(Za) < element(Zb) ? element(Zb) : element(Za);
  if (lo == 1 && hi > 1) return 2.0 * s * rcov(1) + rhyd(hi);
  return 0.0;
}

int islinear(const double* a, const double* b, const double* c, double t) {
  const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double v[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
  const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  const double vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  const double cs = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / std::sqrt(uu * vv);
  if (1.0 - cs * cs > t * t) return 0;
  return cs > 0 ? 1 : -1;
}

int isplanar(const double* a, const double* b, const double* c, const double* d, double t) {
  const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double v[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
  const double w[3] = {d[0] - c[0], d[1] - c[1], d[2] - c[2]};
  const double vw[3] = {v[1] * w[2] - v[2] * w[1], v[2] * w[0] - v[0] * w[2], v[0] * w[1] - v[1] * w[0]};
  const double norms = std::sqrt((u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) *
                                 (w[0] * w[0] + w[1] * w[1] + w[2] * w[2]));
  const double f = (u[0] * vw[0] + u[1] * vw[1] + u[2] * vw[2]) / norms;
  if (f > t) return 0;
  return f > 0 ? 1 : -1;
}

namespace {

// Whether the covalent pair l, k, past its cut at positions, was within it at
// one of the m earlier structures (m x 3N) and within kBondKeep times it at
// every structure since.
bool kept_bond(const double* positions, const double* earlier, int m, const int32_t* Z, int N, int l, int k) {
  const double cut = rbond(Z[l], Z[k], 1, kBondSlack);
  if (!(distance(positions, l, k) <= kBondKeep * cut)) return false;
  for (int t = m - 1; t >= 0; --t) {
    const double d = distance(earlier + 3 * static_cast<int64_t>(N) * t, l, k);
    if (d <= cut) return true;
    if (!(d <= kBondKeep * cut)) return false;
  }
  return false;
}

// bondset with the covalent bonds kept from the m earlier structures added
// after the covalent ones, before the hydrogen bonds and joins.
void bondset_along(int32_t* neighbours, int32_t* counts, const double* positions, const double* earlier, int m,
                   const int32_t* Z, int N, int MaxB) {
  Bonds bonds{neighbours, counts, MaxB};
  for (int k = 0; k < N; ++k)
    for (int l = 0; l < k; ++l)
      if (distance(positions, l, k) <= rbond(Z[l], Z[k], 1, kBondSlack)) bonds.add_new(l, k);
  if (m > 0)
    for (int k = 0; k < N; ++k)
      for (int l = 0; l < k; ++l)
        if (!bonds.bonded(l, k) && kept_bond(positions, earlier, m, Z, N, l, k)) bonds.add_new(l, k);
  for (int k = 0; k < N; ++k) {
    for (int l = 0; l < k; ++l) {
      if (!(distance(positions, l, k) <= rbond(Z[l], Z[k], 0, kBondSlack))) continue;
      int common = 0;
      for (int s = 0; s < counts[l]; ++s)
        for (int t = 0; t < counts[k]; ++t) common += bonds.row(l)[s] == bonds.row(k)[t] ? 1 : 0;
      if (common == 0) bonds.add_new(l, k);
    }
  }

  // Fragments of the bond graph, numbered by their lowest atom.
  int32_t* label = arena_alloc<int32_t>(2 * static_cast<int64_t>(N) + 1);
  int32_t* queue = label + N;
  for (int a = 0; a < N; ++a) label[a] = -1;
  int fragments = 0;
  for (int a = 0; a < N; ++a) {
    if (label[a] >= 0) continue;
    int head = 0, tail = 0;
    queue[tail++] = a;
    label[a] = fragments;
    while (head < tail) {
      const int b = queue[head++];
      for (int s = 0; s < counts[b]; ++s) {
        const int c = bonds.row(b)[s];
        if (label[c] < 0) {
          label[c] = fragments;
          queue[tail++] = c;
        }
      }
    }
    ++fragments;
  }

  while (fragments > 1) {
    double dmin = 1e10;
    int mbest = -1, lbest = -1;
    for (int l = 0; l < N; ++l) {
      for (int m = 0; m < l; ++m) {
        if (label[m] == label[l]) continue;
        const double d = distance(positions, m, l);
        if (d < dmin) {
          dmin = d;
          mbest = m;
          lbest = l;
        }
      }
    }
    const int e = label[mbest], f = label[lbest];
    for (int a = 0; a < N; ++a) {
      if (label[a] != f) continue;
      for (int b = 0; b < N; ++b)
        if (label[b] == e && distance(positions, a, b) <= 1.3 * dmin) bonds.add(a, b);
    }
    for (int a = 0; a < N; ++a)
      if (label[a] == f) label[a] = e;
    --fragments;
  }
  arena_free(label);
}

}  // namespace

void bondset(int32_t* neighbours, int32_t* counts, const double* positions, const int32_t* Z, int N, int MaxB) {
  bondset_along(neighbours, counts, positions, nullptr, 0, Z, N, MaxB);
}

namespace {

// The set builder of one structure (x2 null) or of two.
struct SetBuilder {
  int32_t* list;
  const double* x1;
  const double* x2;
  int max_k;
  const double* earlier = nullptr;  // m structures before x1 (x2 null)
  int m = 0;
  int count = 0;
  Bonds bonds{};

  const int32_t* nb(int a) const { return bonds.row(a); }
  int degree(int a) const { return bonds.count[a]; }

  // Collinear p-q-r within t in either structure.
  bool collinear(int p, int q, int r, double t) const {
    if (islinear(x1 + 3 * p, x1 + 3 * q, x1 + 3 * r, t) != 0) return true;
    return x2 != nullptr && islinear(x2 + 3 * p, x2 + 3 * q, x2 + 3 * r, t) != 0;
  }
  // Planar enough in every structure.
  bool planar(int g, int j, int c, int e) const {
    if (isplanar(x1 + 3 * g, x1 + 3 * j, x1 + 3 * c, x1 + 3 * e, 0.5) == 0) return false;
    return x2 == nullptr || isplanar(x2 + 3 * g, x2 + 3 * j, x2 + 3 * c, x2 + 3 * e, 0.5) != 0;
  }
  void emit(int type, int i, int j, int k, int l) {
    int32_t* e = list + kCoordEntry * count;
    e[0] = type;
    e[1] = i;
    e[2] = j;
    e[3] = k;
    e[4] = l;
    if (++count > max_k) stopf("MaxK=%d\n", max_k);
  }
  // A centre with its linear-bend pair keeps no plain bend: inside the
  // window the pair measures the same bend, and the plain one, its second
  // derivative growing as 1/sine, brought a gradient term the carried
  // Hessian never held (HNCS with N-C-S entering at 172.6 degrees: the
  // step's lowest curvature -2.1, -1.0 without it; 23 steps, 20 without).
  // The pair still appears at sine 0.25 as before, so the set changes at one
  // angle where it changed at two.
  void drop_paired_bends() {
    int kept = 0;
    for (int n = 0; n < count; ++n) {
      const int32_t* e = list + kCoordEntry * n;
      bool paired = false;
      for (int m = 0; m < count && e[0] == 2 && !paired; ++m)
        paired = list[kCoordEntry * m] == 4 && list[kCoordEntry * m + 3] == e[2];
      if (paired) continue;
      for (int a = 0; a < kCoordEntry; ++a) list[kCoordEntry * kept + a] = e[a];
      ++kept;
    }
    count = kept;
  }
  int other(int centre, int from) const { return nb(centre)[0] == from ? nb(centre)[1] : nb(centre)[0]; }

  int build(const int32_t* Z, int N) {
    int32_t* scratch = arena_alloc<int32_t>(static_cast<int64_t>(kMaxB + 4) * N + 1);
    bonds = Bonds{scratch + 4 * static_cast<int64_t>(N), scratch, kMaxB};
    int32_t* linear = scratch + N;
    int32_t* chain = scratch + 2 * static_cast<int64_t>(N);
    int32_t* paired = scratch + 3 * static_cast<int64_t>(N);  // by chain position
    for (int a = 0; a < N; ++a) bonds.count[a] = 0;
    bondset_along(bonds.nb, bonds.count, x1, earlier, m, Z, N, kMaxB);
    if (x2 != nullptr) bondset(bonds.nb, bonds.count, x2, Z, N, kMaxB);

    for (int j = 0; j < N; ++j)
      for (int s = 0; s < degree(j); ++s)
        if (nb(j)[s] < j) emit(1, nb(j)[s], j, -1, -1);

    const double straight = x2 == nullptr ? 0.1 : 0.001;
    for (int j = 0; j < N; ++j)
      for (int p = 0; p < degree(j); ++p)
        for (int s = 0; s < p; ++s)
          if (!collinear(nb(j)[s], j, nb(j)[p], straight)) emit(2, nb(j)[s], j, nb(j)[p], -1);

    for (int j = 0; j < N; ++j) {
      for (int s = 0; s < degree(j); ++s) {
        const int c = nb(j)[s];
        if (c >= j) continue;
        for (int t = 0; t < degree(j); ++t) {
          const int e = nb(j)[t];
          if (e == c || collinear(c, j, e, 0.25)) continue;
          for (int u = 0; u < degree(c); ++u) {
            const int f = nb(c)[u];
            if (f == j || f == e || collinear(f, c, j, 0.25) || bonds.bonded(e, f)) continue;
            emit(3, f, c, j, e);
          }
        }
      }
    }

    for (int j = 0; j < N; ++j) {
      for (int s = 0; s < degree(j); ++s) {
        const int c = nb(j)[s];
        for (int t = 0; t < degree(j); ++t) {
          const int e = nb(j)[t];
          if (e == c || collinear(e, j, c, 0.25)) continue;
          for (int u = 0; u < degree(j); ++u) {
            const int g = nb(j)[u];
            if (g == c || g == e || collinear(g, j, c, 0.25) || !planar(g, j, c, e)) continue;
            emit(3, g, j, c, e);
          }
        }
      }
    }

    int centres = 0;
    for (int j = 0; j < N; ++j) {
      linear[j] = degree(j) == 2 && collinear(nb(j)[0], j, nb(j)[1], 0.25) && !bonds.bonded(nb(j)[1], nb(j)[0]);
      centres += linear[j];
    }
    while (centres > 0) {
      int c = 0;
      while (!linear[c]) ++c;
      int e = nb(c)[0];
      // A closed ring of linear centres (a large carbon ring) has no end: it
      // gets no linear bends, and its nearly straight bends stay in the set.
      const int first = c;
      bool ring = false;
      while (linear[e]) {
        const int next = other(e, c);
        c = e;
        e = next;
        if (c == first) {
          ring = true;
          break;
        }
      }
      if (ring) {
        int from = nb(first)[1], at = first;
        while (linear[at]) {
          linear[at] = 0;
          --centres;
          const int next = other(at, from);
          from = at;
          at = next;
        }
        continue;
      }
      const int A = e;
      int m = 0;
      chain[m++] = A;
      int prev = A;
      while (linear[c]) {
        chain[m++] = c;
        linear[c] = 0;
        --centres;
        const int next = other(c, prev);
        prev = c;
        c = next;
      }
      const int B = c;
      chain[m] = B;
      for (int s = 0; s < degree(B); ++s) {
        const int g = nb(B)[s];
        if (collinear(A, B, g, 0.25)) continue;
        for (int t = 0; t < degree(A); ++t) {
          const int h = nb(A)[t];
          if (h == g || collinear(h, A, B, 0.25)) continue;
          emit(3, h, A, B, g);
        }
      }
      for (int k = 1; k < m; ++k) {
        paired[k] = 0;
        for (int s = 0; s < degree(A); ++s) {
          const int t = nb(A)[s];
          if (collinear(t, A, chain[k], 0.25)) continue;
          emit(4, t, A, chain[k], chain[k + 1]);
          emit(5, t, A, chain[k], chain[k + 1]);
          paired[k] = 1;
        }
      }
      for (int k = m - 1; k >= 1; --k) {
        for (int s = 0; s < degree(B); ++s) {
          const int u = nb(B)[s];
          if (collinear(u, B, chain[k], 0.25)) continue;
          emit(4, u, B, chain[k], chain[k - 1]);
          emit(5, u, B, chain[k], chain[k - 1]);
          paired[k] = 1;
        }
      }
      // A chain end bent just outside the window (H-C-C at 165 degrees, the
      // chain beyond it straighter) can have its atom off the chain in line
      // with the far centres by the test above, and a bare far end has none:
      // those centres would keep neither a pair nor a torsion. They take the
      // pair against that atom down to the plain bends' threshold.
      for (int k = 1; k < m; ++k) {
        if (paired[k] != 0) continue;
        for (int s = 0; s < degree(A); ++s) {
          const int t = nb(A)[s];
          if (t == chain[1] || collinear(t, A, chain[k], 0.1)) continue;
          emit(4, t, A, chain[k], chain[k + 1]);
          emit(5, t, A, chain[k], chain[k + 1]);
        }
        for (int s = 0; s < degree(B); ++s) {
          const int u = nb(B)[s];
          if (u == chain[m - 1] || collinear(u, B, chain[k], 0.1)) continue;
          emit(4, u, B, chain[k], chain[k - 1]);
          emit(5, u, B, chain[k], chain[k - 1]);
        }
      }
      if (degree(A) < 2 && degree(B) < 2) {
        // No atom off the chain: each centre bends against the line to its
        // neighbour before it, on an axis; a reference at the far end would
        // tie every centre's pair to the bends of the whole chain before it.
        for (int k = 1; k < m; ++k) {
          emit(4, chain[k - 1], chain[k - 1], chain[k], chain[k + 1]);
          emit(5, chain[k - 1], chain[k - 1], chain[k], chain[k + 1]);
        }
      }
    }
    if (x2 == nullptr) drop_paired_bends();
    list[kCoordEntry * count] = 0;
    arena_free(scratch);
    return count;
  }
};

}  // namespace

int CoordSet(int32_t* list, const double* positions, const int32_t* Z, int N, int MaxK) {
  SetBuilder b{list, positions, nullptr, MaxK};
  return b.build(Z, N);
}

int CoordSetAlong(int32_t* list, const double* X, int m, const int32_t* Z, int N, int MaxK) {
  SetBuilder b{list, X + 3 * static_cast<int64_t>(N) * (m - 1), nullptr, MaxK, X, m - 1};
  return b.build(Z, N);
}

int CoordSet2(int32_t* list, const double* positions1, const double* positions2, const int32_t* Z, int N,
              int MaxK) {
  SetBuilder b{list, positions1, positions2, MaxK};
  return b.build(Z, N);
}

}  // namespace qv

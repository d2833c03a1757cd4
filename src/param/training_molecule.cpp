// The reference-data reader of a training molecule. A first pass reads the
// counts that size the record (steric form, points, minimal basis, bond
// values, fit-density degrees), a second the values. Derived here: the
// gradient metric (H^2 + h0^2)^(-1/2) on the internal space less any fixed
// coordinates, which weighs gradient residuals by the inverse curvature, and
// the reference orbitals of the minimal-basis matrices.
#include "param/training_molecule.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "geometry/coordinates/b_matrix.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/drivers/rigid_motions.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Loads one molecule's reference data on the master and shares what the other processes hold.
// param_inpmol finds the counts, broadcasts them so that each process can lay out its own arena
// block, then reads the values into the master's arrays, derives the metric and orbitals, and
// broadcasts the arrays that exist everywhere. Energies, the gradient, the Hessian, charges and
// bond values stay on the master. The small matrix helpers work on packed lower triangles, where
// element (a, b) with b <= a sits at packed_size(a) + b. Bad input stops the program instead of
// returning an error code.
void read(FILE* f, const char* path, const char* group, std::initializer_list<GroupEntry> entries) {
  if (namelist(f, group, entries) != 0) stopf(" %s: group $%s cannot be read\n", path, group);
}

// The comparison is exact, so a tiny value counts as nonzero and so does a NaN. An empty array
// gives false.
bool nonzero(const double* v, int64_t n) {
  for (int64_t k = 0; k < n; ++k)
    if (v[k] != 0) return true;
  return false;
}

// Null or empty arrays are skipped, so callers need not test for absent data. Each process must
// skip the same calls, which holds for arrays whose size does not depend on being master.
void bcast(void* p, int64_t n, int type) {
  if (p != nullptr && n > 0) mpi_message(p, n, type, 0, 'b');
}

// Eigenvectors of the packed f (order n) as rows, eigenvector order[i]
// first; eigenvalues likewise.
void orbitals(const double* f, const int32_t* order, double* C, double* e, int n) {
  double* A = arena_alloc<double>(packed_size(n) + n * n + n);
  double *V = A + packed_size(n), *w = V + n * n;
  // The diagonalisation works on a copy, so f keeps the reference matrix whatever happens to A.
  std::memcpy(A, f, sizeof(double) * packed_size(n));
  diagm(A, V, w, n);
  for (int i = 0; i < n; ++i) {
    // order is 1-based. With order = (2, 1, 3), row 0 of C receives the second eigenvector and
    // e[0] the second eigenvalue, so vectors and values stay paired.
    std::memcpy(C + i * n, V + (order[i] - 1) * n, sizeof(double) * n);
    e[i] = w[order[i] - 1];
  }
  arena_free(A);
}

// P <- Q P Q with Q = 1 - sum d d^T over the orthonormal rows d of D (m x M).
void project_out(double* P, const double* D, int m, int M) {
  // The rows of D must be orthonormal, otherwise Q is not a projector. For M = 2 and d = (1, 0),
  // only P(1,1) survives and the other elements become 0. With m = 0, Q is the unit matrix and P
  // keeps its values.
  std::vector<double> full(static_cast<size_t>(M) * M), X(static_cast<size_t>(M) * M);
  for (int a = 0; a < M; ++a)
    for (int b = 0; b <= a; ++b) full[a * M + b] = full[b * M + a] = P[packed_size(a) + b];
  std::vector<double> Q(static_cast<size_t>(M) * M);
  for (int a = 0; a < M; ++a)
    for (int b = 0; b < M; ++b) {
      double s = a == b ? 1 : 0;
      for (int k = 0; k < m; ++k) s -= D[k * M + a] * D[k * M + b];
      Q[a * M + b] = s;
    }
  for (int a = 0; a < M; ++a)
    for (int b = 0; b < M; ++b) {
      double s = 0;
      for (int c = 0; c < M; ++c) s += Q[a * M + c] * full[c * M + b];
      X[a * M + b] = s;
    }
  for (int a = 0; a < M; ++a)
    for (int b = 0; b <= a; ++b) {
      double s = 0;
      for (int c = 0; c < M; ++c) s += X[a * M + c] * Q[c * M + b];
      // Q P Q is symmetric, so the lower triangle is enough. P can be overwritten here because the
      // products read full and X, not P.
      P[packed_size(a) + b] = s;
    }
}

// Orthonormalises the rows of D (m x M) in place, dropping dependent ones;
// returns the rows kept.
int orthonormal_rows(double* D, int m, int M) {
  int kept = 0;
  for (int k = 0; k < m; ++k) {
    double* d = D + kept * M;
    // Kept rows are moved up to close the gaps of dropped ones. kept never exceeds k, so no row
    // still to be processed is overwritten.
    if (d != D + k * M) std::memcpy(d, D + k * M, sizeof(double) * M);
    // The second pass removes the overlap that rounding leaves after the first when a row is
    // nearly dependent on the kept ones.
    for (int pass = 0; pass < 2; ++pass)
      for (int j = 0; j < kept; ++j) {
        double s = 0;
        for (int a = 0; a < M; ++a) s += d[a] * D[j * M + a];
        for (int a = 0; a < M; ++a) d[a] -= s * D[j * M + a];
      }
    double s = 0;
    for (int a = 0; a < M; ++a) s += d[a] * d[a];
    // s is the squared norm, so a row with less than 1e-10 left after the projections is dropped,
    // as is a row of zeros. kept does not advance, and the next row takes its place.
    if (s < 1e-20) continue;
    s = 1 / std::sqrt(s);
    for (int a = 0; a < M; ++a) d[a] *= s;
    ++kept;
  }
  return kept;
}

// The gradient metric of t from its Hessian (master).
void metric(FILE* f, const char* path, TrainingMolecule* t, const MoleculeBlock* mol, double h0) {
  const int N = t->N, M = 3 * N;
  const int64_t V = packed_size(M);
  // An absent Hessian reads as all zeros. It would give each internal direction the same weight
  // 1/h0, so the run stops instead.
  if (!nonzero(t->hessian, V)) stopf(" %s: H?\n", path);
  std::vector<double> T(6 * static_cast<size_t>(M));
  int nT = tr6(T.data(), mol->xyz, M);
  // Rigid motions can be dependent, as the rotations of a linear molecule are. nT becomes the
  // number of independent ones, which fixes how many internal directions remain.
  nT = orthonormal_rows(T.data(), nT, M);
  double* A = arena_alloc<double>(V + static_cast<int64_t>(M) * M);
  double* U = A + V;
  std::memcpy(A, t->hessian, sizeof(double) * V);
  project_out(A, T.data(), nT, M);
  for (int a = 0; a < M; ++a)
    for (int b = 0; b <= a; ++b) {
      double s = 0;
      for (int k = 0; k < nT; ++k) s += T[k * M + a] * T[k * M + b];
      // Projection leaves the rigid motions with eigenvalue 0, among the internal ones. Adding
      // 1000 along them moves them to the end of the ascending spectrum, so that the loop below
      // can leave them out by count. This relies on internal eigenvalues staying below 1000. heig
      // therefore ends with nT values of about 1000.
      A[packed_size(a) + b] += 1000 * s;
    }
  diagm(A, U, t->heig, M);
  std::memset(t->metric, 0, sizeof(double) * V);
  for (int k = 0; k < M - nT; ++k) {
    // Squaring makes negative curvature count like positive, and h0 > 0 bounds the result by 1/h0.
    // With h0 = 0.1, an eigenvalue 0 gives 10 and an eigenvalue 0.1 gives about 7.07.
    const double s = 1 / std::sqrt(t->heig[k] * t->heig[k] + h0 * h0);
    const double* u = U + int64_t{k} * M;
    for (int a = 0; a < M; ++a)
      for (int b = 0; b <= a; ++b) t->metric[packed_size(a) + b] += s * u[a] * u[b];
  }
  arena_free(A);
  // Fixed internal coordinates: five integers each, 1-based atoms.
  std::vector<int32_t> fix(15 * static_cast<size_t>(N) + kCoordEntry, 0);
  // At most 15 N integers are read, that is 3 N entries. The extra entry of the array stays zero
  // and ends the list even when it is full.
  read(f, path, "geometry", {{"fix", kGroupInt, 15 * N, fix.data()}});
  int K = 0;
  while (K < 3 * N && fix[kCoordEntry * K] != 0) {
    int32_t* e = fix.data() + kCoordEntry * K;
    if (e[0] < 1 || e[0] > 5) stopf(" %s: fixed coordinate %d has type %d\n", path, K + 1, e[0]);
    const int atoms = CoordAtoms(e[0]);
    // Atom numbers become 0-based and unused places -1; the message adds the 1 back. For a type
    // with two atoms and N = 3, (type, 1, 3, 0, 0) turns into (type, 0, 2, -1, -1).
    for (int s = 1; s <= 4; ++s) {
      e[s] -= 1;
      if (s <= atoms && (e[s] < 0 || e[s] >= N)) stopf(" %s: fixed coordinate %d names atom %d\n", path, K + 1, e[s] + 1);
      if (s > atoms) e[s] = -1;
    }
    ++K;
  }
  if (K == 0) return;
  fix[kCoordEntry * K] = 0;
  std::vector<double> q(K), B(static_cast<size_t>(kCoordB) * K), D(static_cast<size_t>(K) * M, 0.0), e(K);
  CoordVal(q.data(), B.data(), nullptr, mol->xyz, fix.data());
  // Multiplying by a unit vector over the coordinates picks out one of them, so row k of D becomes
  // the Cartesian direction belonging to fixed coordinate k.
  for (int k = 0; k < K; ++k) {
    std::fill(e.begin(), e.end(), 0.0);
    e[k] = 1;
    CoordMul(B.data(), D.data() + int64_t{k} * M, e.data(), fix.data(), 1);
  }
  // Coordinates that depend on one another span fewer directions, so K may shrink here. The
  // projection then gives gradient components along the fixed directions no weight.
  K = orthonormal_rows(D.data(), K, M);
  project_out(t->metric, D.data(), K, M);
}

}  // namespace

// NaN marks a value as not given. Reading overwrites the marks, and given_whole later counts those
// that are left.
void unset_matrix(double* a, int64_t n) {
  if (a != nullptr) std::fill(a, a + n, std::numeric_limits<double>::quiet_NaN());
}

// Must run before the matrix is used, since it also turns an absent matrix into zeros. For n = 6,
// four given values stop the run, six pass unchanged and none gives six zeros.
void given_whole(double* a, int64_t n, const char* where) {
  if (a == nullptr) return;
  int64_t given = 0;
  for (int64_t k = 0; k < n; ++k) given += std::isnan(a[k]) ? 0 : 1;
  if (given > 0 && given < n)
    stopf(" %s: %lld of its %lld values given; a matrix without a default is given whole\n", where,
          static_cast<long long>(given), static_cast<long long>(n));
  if (given == 0) std::fill(a, a + n, 0.0);
}

// With broadcast set, all processes must call this together. charge_group selects the source of
// the charges: null for none, a group name to read them from the file, an empty string to derive
// them from the minimal-basis orbitals, which also needs ltab.
int param_inpmol(const char* path, TrainingMolecule* t, const MoleculeBlock* mol, const TrainingSetEntry* entry,
                 const char* charge_group, const int32_t* ltab, double h0, int broadcast) {
  const int N = mol->natom;
  const int64_t N3 = 3 * int64_t{N}, V = packed_size(N3), Nb = int64_t{N} * (N - 1) / 2;
  // These four are inputs set by the caller in the record itself, so they are saved across the
  // clearing of t.
  const int32_t nalpha = t->nalpha, nbeta = t->nbeta, k = t->k, dmode = t->dmode;
  std::memset(t, 0, sizeof *t);
  t->nalpha = nalpha;
  t->nbeta = nbeta;
  t->k = k;
  t->dmode = dmode;
  t->N = N;
  t->ew = -1;
  // Counts: kind, n, nout, m, w, u count, bond count, c.
  int32_t cnt[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  std::vector<int32_t> l(N, -1);
  FILE* f = nullptr;
  if (master) {
    f = std::fopen(path, "r");
    if (f == nullptr) stopf(" reference data '%s' cannot be opened\n", path);
    int32_t ws = 0;
    read(f, path, "steric",
         {{"n", kGroupInt, 1, &ws}, {"e", kGroupReal, 1, nullptr}, {"r", kGroupReal, 1, nullptr},
          {"w", kGroupReal, 1, nullptr}, {"v", kGroupReal, 1, nullptr}, {"g", kGroupReal, 1, nullptr}});
    if (ws >= 1) {
      // Kind -1 is the steric form, whose points replace all other data; the remaining counts stay
      // 0. Otherwise the kind is 1, or 2 once a nonzero potential matrix is found.
      cnt[0] = -1;
      cnt[4] = ws;
    } else {
      // Points are skipped when neither of their weights is set; without an entry they are read
      // regardless.
      const bool esp = entry == nullptr || entry->w[kWv] != 0 || entry->w[kWu] != 0;
      if (esp) {
        read(f, path, "esp",
             {{"n", kGroupInt, 1, &cnt[4], at_least(0)}, {"r", kGroupReal, 1, nullptr}, {"w", kGroupReal, 1, nullptr},
              {"v", kGroupReal, 1, nullptr}, {"u", kGroupReal, 1, nullptr}});
        if (cnt[4] >= 1) {
          // The size of u depends on n, hence a second read of the group: 3 points need 6 values.
          // This copy only decides the kind, and the values are read again into the record.
          std::vector<double> u(packed_size(cnt[4]), 0.0);
          read(f, path, "esp",
               {{"n", kGroupInt, 1, nullptr}, {"r", kGroupReal, 1, nullptr}, {"w", kGroupReal, 1, nullptr},
                {"v", kGroupReal, 1, nullptr}, {"u", kGroupReal, static_cast<int>(u.size()), u.data()}});
          if (nonzero(u.data(), u.size())) {
            cnt[0] = 2;
            cnt[5] = static_cast<int32_t>(u.size());
          }
        }
      }
      int32_t nn[2] = {0, 0};
      read(f, path, "mbf",
           {{"n", kGroupInt, 2, nn, at_least(0)}, {"m", kGroupInt, 1, &cnt[3]}, {"fa", kGroupReal, 1, nullptr},
            {"fb", kGroupReal, 1, nullptr}, {"r", kGroupReal, 1, nullptr}, {"v", kGroupReal, 1, nullptr},
            {"z", kGroupReal, 1, nullptr}, {"o", kGroupReal, 1, nullptr}, {"kw", kGroupInt, 1, nullptr},
            {"ew", kGroupReal, 1, nullptr}, {"q", kGroupReal, 1, nullptr}, {"order", kGroupInt, 1, nullptr}});
      if (nn[1] > nn[0]) stopf(" %s: $mbf n has %d outer functions of %d\n", path, nn[1], nn[0]);
      cnt[1] = nn[0];
      cnt[2] = nn[1];
      if (Nb > 0) {
        std::vector<double> o(Nb, 0.0);
        read(f, path, "bond", {{"o", kGroupReal, static_cast<int>(Nb), o.data()}});
        if (nonzero(o.data(), Nb)) cnt[6] = static_cast<int32_t>(Nb);
      }
      read(f, path, "mdf",
           {{"l", kGroupInt, N, l.data(), or_value(at_least(0), -1, "no functions")}, {"n", kGroupInt, N, nullptr},
            {"d", kGroupReal, 1, nullptr}, {"v", kGroupReal, 1, nullptr}, {"w", kGroupReal, 1, nullptr}});
      // An atom with l = -1 adds nothing, and l = 2 adds 9. For l = (2, -1, 1) the count is 9 + 0
      // + 4 = 13.
      for (int a = 0; a < N; ++a) cnt[7] += (l[a] + 1) * (l[a] + 1);
    }
  }
  // The counts must arrive before the allocation, because the array sizes and later the message
  // lengths follow from them.
  if (broadcast) mpi_message(cnt, 8, kMsgInt32, 0, 'b');
  t->kind = cnt[0];
  t->n = cnt[1];
  t->nout = cnt[2];
  t->w = cnt[4];
  t->nbond = cnt[6];
  t->c = cnt[7];
  const int n = t->n, w = t->w, c = t->c;
  // The four-index blocks are packed twice, over pairs of function pairs: n = 2 gives 3 pairs and
  // 6 elements, n = 10 gives 55 and 1540. They have size 0 unless the m of the group is at least
  // 1.
  const int64_t fpk = packed_size(n), F = packed_size(fpk);
  for (int32_t& x : t->F) x = cnt[3] >= 1 ? static_cast<int32_t>(F) : 0;
  const bool all = master != 0;
  const bool mb = n > 0;

  // One arena block: sizes of every array, zero where absent here.
  struct Slot {
    // Address of the record's own pointer, so one loop can set each of them, to null where the
    // size is 0.
    double** p;
    int64_t size;
  } slots[] = {
      {&t->gradient, all ? N3 : 0},
      {&t->dipolex, all ? 3 * N3 : 0},
      {&t->hessian, all ? V : 0},
      {&t->heig, all ? N3 : 0},
      {&t->metric, V},
      {&t->charges, all ? N : 0},
      {&t->fd, all ? c : 0},
      {&t->fw, all ? packed_size(c) : 0},
      {&t->fv, packed_size(c)},
      {&t->bonds, all ? Nb : 0},
      {&t->points, 3 * int64_t{w}},
      {&t->pw, w},
      {&t->pv, w},
      {&t->pu, all ? packed_size(w) : 0},
      {&t->steric, all && t->kind < 0 ? 3 * int64_t{w} : 0},
      {&t->fa, all && mb ? fpk : 0},
      {&t->fb, all && mb ? fpk : 0},
      {&t->r4, all && mb ? t->F[0] : 0},
      {&t->v4, all && mb ? t->F[1] : 0},
      {&t->z4, all && mb ? t->F[2] : 0},
      {&t->orbitals, mb ? 2 * int64_t{n} * n : 0},
      {&t->oeig, mb ? 2 * int64_t{n} : 0},
      {&t->occ, mb ? n : 0},
  };
  const int64_t ints = N + (mb ? N + 1 : 0);
  // The integers l and off lie at the front of the block, rounded up to whole doubles plus one.
  // For N = 3 with a minimal basis, 3 + 4 = 7 integers take 5 doubles. The step of at below must
  // use the same expression.
  int64_t total = (ints + 1) / 2 + 1;
  for (const Slot& s : slots) total += s.size;
  double* at = arena_alloc<double>(total);
  std::memset(at, 0, sizeof(double) * total);
  // The record owns this single allocation; the array pointers point into it and end with it.
  t->block = at;
  t->l = reinterpret_cast<int32_t*>(at);
  t->off = mb ? t->l + N : nullptr;
  at += (ints + 1) / 2 + 1;
  for (const Slot& s : slots) {
    *s.p = s.size > 0 ? at : nullptr;
    at += s.size;
  }
  // The cleared block would read as l = 0, which stands for one function. -1 has to be set
  // explicitly, as the second read is skipped when c = 0.
  for (int a = 0; a < N; ++a) t->l[a] = -1;

  std::vector<int32_t> order(n > 0 ? n : 1);
  if (master) {
    if (t->kind < 0) {
      read(f, path, "steric",
           {{"n", kGroupInt, 1, nullptr},
            {"e", kGroupReal, 1, &t->energy},
            {"r", kGroupReal, 3 * w, t->points},
            {"w", kGroupReal, w, t->pw},
            {"v", kGroupReal, w, t->pv},
            {"g", kGroupReal, 3 * w, t->steric}});
    } else {
      read(f, path, "energy",
           {{"e", kGroupReal, 1, &t->energy},
            {"d", kGroupReal, 3, t->dipole},
            {"a", kGroupReal, 6, t->polar},
            {"g", kGroupReal, static_cast<int>(N3), t->gradient},
            {"dx", kGroupReal, static_cast<int>(3 * N3), t->dipolex},
            {"ax", kGroupReal, 1, nullptr},
            {"h", kGroupReal, static_cast<int>(V), t->hessian}});
      if (w > 0)
        read(f, path, "esp",
             {{"n", kGroupInt, 1, nullptr},
              {"r", kGroupReal, 3 * w, t->points},
              {"w", kGroupReal, w, t->pw},
              {"v", kGroupReal, w, t->pv},
              {"u", kGroupReal, static_cast<int>(packed_size(w)), t->pu}});
      double e2 = 0;
      read(f, path, "e2r6", {{"e", kGroupReal, 1, &e2}});
      t->e2r6 = std::sqrt(std::fabs(e2));
      if (charge_group != nullptr && charge_group[0] != '\0')
        read(f, path, charge_group, {{"q", kGroupReal, N, t->charges}});
      if (c > 0)
        read(f, path, "mdf",
             {{"l", kGroupInt, N, t->l, or_value(at_least(0), -1, "no functions")},
              {"n", kGroupInt, N, nullptr},
              {"d", kGroupReal, c, t->fd},
              {"v", kGroupReal, static_cast<int>(packed_size(c)), t->fv},
              {"w", kGroupReal, static_cast<int>(packed_size(c)), t->fw}});
      if (mb) {
        // Without an order in the file, the eigenvectors keep the order of the diagonalisation.
        for (int i = 0; i < n; ++i) order[i] = i + 1;
        double* matrices[] = {t->fa, t->fb, t->r4, t->v4, t->z4};
        const int64_t sizes[] = {fpk, fpk, t->F[0], t->F[1], t->F[2]};
        const char* keys[] = {"fa", "fb", "r", "v", "z"};
        for (int x = 0; x < 5; ++x) unset_matrix(matrices[x], sizes[x]);
        read(f, path, "mbf",
             {{"n", kGroupInt, 2, nullptr},
              {"m", kGroupInt, 1, nullptr},
              {"fa", kGroupReal, static_cast<int>(fpk), t->fa},
              {"fb", kGroupReal, static_cast<int>(fpk), t->fb},
              {"r", kGroupReal, t->F[0], t->r4},
              {"v", kGroupReal, t->F[1], t->v4},
              {"z", kGroupReal, t->F[2], t->z4},
              {"o", kGroupReal, n, t->occ},
              {"kw", kGroupInt, 1, &t->kw},
              {"ew", kGroupReal, 1, &t->ew},
              {"q", kGroupReal, 1, &t->q},
              {"order", kGroupInt, n, order.data(), from_to(1, n)}});
        for (int x = 0; x < 5; ++x)
          given_whole(matrices[x], sizes[x], (std::string(path) + ": $mbf " + keys[x]).c_str());
        orbitals(t->fa, order.data(), t->orbitals, t->oeig, n);
        // A zero fb means one set of orbitals for both spins, and the second half of orbitals and
        // oeig then stays zero. The test needs given_whole to have run, because leftover NaN marks
        // would count as nonzero.
        t->restricted = nonzero(t->fb, fpk) ? 0 : 1;
        if (!t->restricted) orbitals(t->fb, order.data(), t->orbitals + int64_t{n} * n, t->oeig + n, n);
        if (ltab != nullptr) {
          t->off[0] = 0;
          for (int a = 0; a < N; ++a) {
            const int L = ltab[mol->z[a] < 0 ? -mol->z[a] : mol->z[a]];
            // off holds running sums of functions per atom. Table values of 1, 0, 0 for three
            // atoms give off = 0, 4, 5, 6, so n must be 6; another n would assign functions to the
            // wrong atoms.
            t->off[a + 1] = t->off[a] + (L + 1) * (L + 1);
          }
          if (t->off[N] != n) stopf(" %s: %d minimal-basis functions for %d of the atoms\n", path, n, t->off[N]);
          if (charge_group != nullptr && charge_group[0] == '\0')
            for (int a = 0; a < N; ++a) {
              double s = 0;
              // Sums the squared coefficients of the atom's own functions over the occupied rows,
              // which makes the result an electron count. A restricted molecule has only alpha
              // rows, hence the factor 2 below.
              for (int spin = 0; spin < (t->restricted ? 1 : 2); ++spin) {
                const double* C = t->orbitals + spin * int64_t{n} * n;
                const int occupied = spin == 0 ? t->nalpha : t->nbeta;
                for (int i = 0; i < occupied && i < n; ++i)
                  for (int m = t->off[a]; m < t->off[a + 1]; ++m) s += C[int64_t{i} * n + m] * C[int64_t{i} * n + m];
              }
              t->charges[a] = t->restricted ? 2 * s : s;
            }
        }
      }
      if (t->nbond > 0) read(f, path, "bond", {{"o", kGroupReal, static_cast<int>(Nb), t->bonds}});
      double big = 0;
      for (int64_t a = 0; a < N3; ++a) big = std::max(big, std::fabs(t->gradient[a]));
      // A gradient whose largest component is at most 1e-9 is taken as exactly zero, which removes
      // numerical noise at a stationary point.
      if (big <= 1e-9) std::memset(t->gradient, 0, sizeof(double) * N3);
      // A single atom has no internal directions. Its metric stays at the zeros of the cleared
      // block, and metric, which stops on a zero Hessian, is not called.
      if (N == 1)
        std::memset(t->hessian, 0, sizeof(double) * V);
      else if (h0 > 0)
        metric(f, path, t, mol, h0);
    }
    std::fclose(f);
  }
  // Order and lengths must be the same on each process. The data sent here are those allocated
  // everywhere, plus single values of the record.
  if (broadcast) {
    bcast(t->metric, V, kMsgDouble);
    bcast(t->fv, packed_size(c), kMsgDouble);
    bcast(t->l, N, kMsgInt32);
    bcast(&t->e2r6, 1, kMsgDouble);
    bcast(t->points, 3 * int64_t{w}, kMsgDouble);
    bcast(t->pw, w, kMsgDouble);
    bcast(t->pv, w, kMsgDouble);
    bcast(&t->restricted, 1, kMsgInt32);
    if (mb) {
      // Both spin halves are sent even for a restricted molecule, since the array has a fixed size
      // of 2 n n.
      bcast(t->orbitals, 2 * int64_t{n} * n, kMsgDouble);
      bcast(t->oeig, 2 * int64_t{n}, kMsgDouble);
      bcast(t->occ, n, kMsgDouble);
      bcast(t->off, N + 1, kMsgInt32);
      bcast(&t->kw, 1, kMsgInt32);
      bcast(&t->ew, 1, kMsgDouble);
      bcast(&t->q, 1, kMsgDouble);
    }
  }
  return 0;
}

}  // namespace qv

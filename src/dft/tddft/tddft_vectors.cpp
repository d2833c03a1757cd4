// Excitation vectors to densities and back. With P = C_v x, the transition
// density is T = P C_o^T + C_o P^T; the response matrix Y of T returns to
// the pairs as C_v^T Y C_o. The closed-shell response treats the beta
// density as equal to the alpha one, which makes the coupling the singlet
// one, 4 (ia|jb) + 2 (f_aa + f_ab) (ia|jb) over the spatial orbitals.
// Tests: tests/dft/tddft (a dense Omega built column by column against the
// products; the transition moments against the excitation table's
// matrices), tests/decks/dft/tddft_*.in.
#include "dft/tddft/tddft_vectors.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "integrals/one_electron/four_component_matrices.hpp"
#include "integrals/one_electron/overlap_matrices.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

// The orbitals and energies of one spin on the master (empty elsewhere).
struct Spin {
  std::vector<double> C, e;
  int no = 0, nv = 0, at = 0;  // occupied, virtual, offset of the block in a vector
  const double* Co() const { return C.data(); }
  // The virtual columns follow the no occupied ones, each no + nv long. Off the master C is empty,
  // and a null pointer is handed on instead of an offset.
  const double* Cv() const { return C.empty() ? nullptr : C.data() + int64_t{no} * (no + nv); }
  const double* eo() const { return e.data(); }
  const double* ev() const { return e.data() + no; }
};

int spins(int closed) { return closed != 0 ? 1 : 2; }

// Sizes and offsets are set on every process, because the collective products need them, while C
// and e are filled on the master alone. With N = 10, Na = 3 and Nb = 2 the alpha block has 21
// elements, beta starts at 21 and a vector is 37 long.
std::vector<Spin> read_spins(const TdOrbitals& o, int N, int Na, int Nb, int closed) {
  std::vector<Spin> s(spins(closed));
  for (int k = 0; k < spins(closed); ++k) {
    s[k].no = k == 0 ? Na : Nb;
    s[k].nv = N - s[k].no;
    s[k].at = k == 0 ? 0 : Na * (N - Na);
    if (!master) continue;
    s[k].C.resize(int64_t{N} * N);
    s[k].e.resize(N);
    disk_read(k == 0 ? o.Ca : o.Cb, 0, s[k].C.data(), 8 * int64_t{N} * N);
    disk_read(k == 0 ? o.ea : o.eb, 0, s[k].e.data(), 8 * int64_t{N});
  }
  return s;
}

int64_t length(int N, int Na, int Nb, int closed) {
  return int64_t{Na} * (N - Na) + (closed != 0 ? 0 : int64_t{Nb} * (N - Nb));
}

// T = P C_o^T + C_o P^T, P = C_v x (packed, N(N+1)/2).
void transition_density(const Spin& s, const double* x, double* T, int N) {
  // A spin without pairs, such as beta with no electrons, still gets a matrix of zeros, since the
  // callers write T to its record in any case. All processes know no and nv, so they skip the
  // collective products together.
  if (s.no == 0 || s.nv == 0) {
    if (master) for (int64_t k = 0; k < packed_size(N); ++k) T[k] = 0.0;
    return;
  }
  std::vector<double> P(master ? int64_t{N} * s.no : 0);
  multiply(s.Cv(), x, P.data(), N, s.nv, s.no, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  // Factor 0.0 clears what T held from the previous vector or spin, and the next line adds the
  // transpose with factor 1.0, so the two cannot change places.
  multiply(P.data(), s.Co(), T, N, s.no, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  multiply(s.Co(), P.data(), T, N, s.no, N, 1.0, 1.0, kStoreFull, kStoreTransposed, kStorePacked);
}

// y = C_v^T Y C_o (nv x no) of a packed Y.
void project(const Spin& s, const double* Y, double* y, int N) {
  if (s.no == 0 || s.nv == 0) return;
  std::vector<double> YC(master ? int64_t{N} * s.no : 0);
  multiply(Y, s.Co(), YC.data(), N, N, s.no, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(s.Cv(), YC.data(), y, s.nv, N, s.no, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
}

}  // namespace

void tdxvo(double* x, const double* eo, const double* ev, int sign, int no, int nv) {
  for (int i = 0; i < no; ++i)
    for (int a = 0; a < nv; ++a) {
      const double d = ev[a] - eo[i];
      // d has to be positive, or the result is not a finite number. d = 0.25 multiplies by 0.5
      // when sign is zero or more, and by 2 when it is negative.
      x[int64_t{i} * nv + a] *= sign >= 0 ? std::sqrt(d) : std::sqrt(1.0 / d);
    }
}

void tdyvo(double* y, const double* x, const double* eo, const double* ev, int no, int nv) {
  for (int i = 0; i < no; ++i)
    for (int a = 0; a < nv; ++a) {
      const double d = ev[a] - eo[i];
      const int64_t k = int64_t{i} * nv + a;
      // On entry y is the projected response to the density that tddfXnn built from sqrt(d) x. The
      // second root applied here makes the operator symmetric, d^2 + sqrt(d) K sqrt(d) with K the
      // coupling. x must be the unscaled vector: d = 0.25, x = 1 and y = 0.4 give 0.0625 + 0.2 =
      // 0.2625.
      y[k] = d * d * x[k] + std::sqrt(d) * y[k];
    }
}

void tddfXnn(const char* Xa, const char* Xb, const TdOrbitals& o, const char* XK, int N, int Na, int Nb, int closed,
             int first, int n) {
  const std::vector<Spin> s = read_spins(o, N, Na, Nb, closed);
  const int64_t L = length(N, Na, Nb, closed), p = packed_size(N);
  std::vector<double> x(master ? L : 0), T(master ? p : 0);
  for (int j = 0; j < n; ++j) {
    if (master) disk_read(XK, 8 * L * (first + j), x.data(), 8 * L);
    for (int k = 0; k < spins(closed); ++k) {
      const Spin& sp = s[k];
      // Only the copy in memory is scaled, so XK keeps the plain vectors that tddfYnn reads again.
      if (master) tdxvo(x.data() + sp.at, sp.eo(), sp.ev(), 1, sp.no, sp.nv);
      transition_density(sp, master ? x.data() + sp.at : nullptr, T.data(), N);
      if (master) disk_write(k == 0 ? Xa : Xb, 8 * p * j, T.data(), 8 * p);
    }
  }
}

void tddfYnn(const char* Ya, const char* Yb, const TdOrbitals& o, const char* YK, const char* XK, int N, int Na,
             int Nb, int closed, int first, int n) {
  const std::vector<Spin> s = read_spins(o, N, Na, Nb, closed);
  const int64_t L = length(N, Na, Nb, closed), p = packed_size(N);
  std::vector<double> x(master ? L : 0), y(master ? L : 0, 0.0), Y(master ? p : 0);
  for (int j = 0; j < n; ++j) {
    if (master) disk_read(XK, 8 * L * (first + j), x.data(), 8 * L);
    for (int k = 0; k < spins(closed); ++k) {
      const Spin& sp = s[k];
      if (master) disk_read(k == 0 ? Ya : Yb, 8 * p * j, Y.data(), 8 * p);
      // project overwrites the spin's block, so y needs no clearing between vectors, and tdyvo has
      // to come after it.
      project(sp, Y.data(), master ? y.data() + sp.at : nullptr, N);
      if (master) tdyvo(y.data() + sp.at, x.data() + sp.at, sp.eo(), sp.ev(), sp.no, sp.nv);
    }
    if (master) disk_write(YK, 8 * L * (first + j), y.data(), 8 * L);
  }
}

// The vector is used as stored, without the sqrt(d) scaling of tddfXnn, and its density goes to
// slot 0 whatever k is. tddfF1vo is the counterpart: it reads slot 0 and writes product k.
void tddfD1vo(const char* Xa, const char* Xb, const TdOrbitals& o, const char* XK, int N, int Na, int Nb, int closed,
              int k) {
  const std::vector<Spin> s = read_spins(o, N, Na, Nb, closed);
  const int64_t L = length(N, Na, Nb, closed), p = packed_size(N);
  std::vector<double> x(master ? L : 0), T(master ? p : 0);
  if (master) disk_read(XK, 8 * L * k, x.data(), 8 * L);
  for (int q = 0; q < spins(closed); ++q) {
    transition_density(s[q], master ? x.data() + s[q].at : nullptr, T.data(), N);
    if (master) disk_write(q == 0 ? Xa : Xb, 0, T.data(), 8 * p);
  }
}

void tddfF1vo(const char* Ya, const char* Yb, const TdOrbitals& o, const char* YK, const char* XK, int N, int Na,
              int Nb, int closed, int k) {
  const std::vector<Spin> s = read_spins(o, N, Na, Nb, closed);
  const int64_t L = length(N, Na, Nb, closed), p = packed_size(N);
  std::vector<double> x(master ? L : 0), y(master ? L : 0, 0.0), Y(master ? p : 0);
  if (master) disk_read(XK, 8 * L * k, x.data(), 8 * L);
  for (int q = 0; q < spins(closed); ++q) {
    const Spin& sp = s[q];
    if (master) disk_read(q == 0 ? Ya : Yb, 0, Y.data(), 8 * p);
    project(sp, Y.data(), master ? y.data() + sp.at : nullptr, N);
    if (!master) continue;
    for (int i = 0; i < sp.no; ++i)
      for (int a = 0; a < sp.nv; ++a) {
        const int64_t r = sp.at + int64_t{i} * sp.nv + a;
        // The energy difference enters once here, not squared as in tdyvo, because no roots were
        // applied to x.
        y[r] += (sp.ev()[a] - sp.eo()[i]) * x[r];
      }
  }
  if (master) disk_write(YK, 8 * L * k, y.data(), 8 * L);
}

void tddfTX(const char* molecule, const char* basis, const char* X, const TdOrbitals& o, double* R, const double* E,
            int Na, int Nb, int F, int four, int closed, double cut) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  const int N = bas->nbf;
  const int64_t p = packed_size(N), L = length(N, Na, Nb, closed);
  std::vector<double> r(3 * p + 1, 0.0);
  if (four != 0)
    S4bbrNN(r.data(), bas, 1, cut);
  else
    SbbrNN(r.data(), bas, cut);
  const std::vector<Spin> s = read_spins(o, N, Na, Nb, closed);
  // M[c] = C_v^T r_c C_o per spin, laid out as an excitation vector.
  std::vector<double> M(master ? 3 * L : 0, 0.0);
  // project is collective, so this loop stays outside the master's block. With M laid out as an
  // excitation vector, one sum over L covers both spins.
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < spins(closed); ++k)
      project(s[k], master ? r.data() + c * p : nullptr, master ? M.data() + c * L + s[k].at : nullptr, N);
  if (master) {
    std::vector<double> z(L);
    for (int st = 0; st < F; ++st) {
      double* Rk = R + 3 * st;
      Rk[0] = Rk[1] = Rk[2] = 0.0;
      // Zero, negative and not-a-number energies are skipped before 1 / E is taken, and their
      // moments stay zero.
      if (!(E[st] > 0.0)) continue;
      disk_read(X, 8 * L * st, z.data(), 8 * L);
      for (int k = 0; k < spins(closed); ++k) tdxvo(z.data() + s[k].at, s[k].eo(), s[k].ev(), 1, s[k].no, s[k].nv);
      // For a closed shell with a single pair, d = E = 0.5, amplitude 1 and M = 0.3, z is 0.7071
      // and f is 2, so the moment is 0.4243, or sqrt(2) times 0.3.
      const double f = std::sqrt(1.0 / E[st]) * (closed != 0 ? std::sqrt(2.0) : 1.0);
      for (int c = 0; c < 3; ++c) {
        double sum = 0.0;
        for (int64_t q = 0; q < L; ++q) sum += z[q] * M[c * L + q];
        Rk[c] = f * sum;
      }
    }
  }
  arena_free(bas);
  arena_free(mol);
}

void tddfprn(const char* X, const double* E, int Na, int Nb, int Nva, int Nvb, int closed, int F, double thr) {
  if (!master) return;
  const int64_t La = int64_t{Na} * Nva, L = La + (closed != 0 ? 0 : int64_t{Nb} * Nvb);
  std::vector<double> x(L);
  for (int k = 0; k < F; ++k) {
    disk_read(X, 8 * L * k, x.data(), 8 * L);
    std::printf("\n state %3d: E = %11.8lf\n\n", k + 1, E[k]);
    // Each pass finds the largest remaining amplitude, prints it and zeroes it in the local copy,
    // so lines come in falling order and the loop ends. An amplitude equal to thr is not printed,
    // and an all-zero vector leaves best at -1.
    for (;;) {
      int64_t best = -1;
      double big = 0.0;
      for (int64_t q = 0; q < L; ++q)
        if (std::fabs(x[q]) > big) {
          big = std::fabs(x[q]);
          best = q;
        }
      if (best < 0 || thr >= big) break;
      // In a closed shell L equals La, so beta stays false. With Na = 3 and Nva = 7, element 9 is
      // i = 1, a = 2 and prints as 2 a -> 6 a, since virtuals are numbered after the occupied
      // orbitals.
      const bool beta = best >= La;
      const int64_t q = beta ? best - La : best;
      const int nv = beta ? Nvb : Nva, no = beta ? Nb : Na;
      const char spin = beta ? 'b' : 'a';
      std::printf(" %3d %c -> %4d %c : %10.7lf\n", static_cast<int>(q / nv) + 1, spin,
                  no + static_cast<int>(q % nv) + 1, spin, x[best]);
      x[best] = 0.0;
    }
    std::printf("\n");
  }
  std::fflush(stdout);
}

}  // namespace qv

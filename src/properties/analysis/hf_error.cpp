// HF error profile. On the grid g_k = (T + v_nuc + v_H - K_sigma) phi_k,
// the closed-shell Fock operator with the exchange of D_a (no factor 2), or
// the unrestricted one of each spin; then per alpha orbital S = <f|f>,
// H = <f|g> and R = |g - e f|^2 with the grid weights. An exact solution
// gives S = 1, H = e and R = 0 up to the grid's accuracy. The grid is
// logarithmic in r (a shells per doubling) with Lebedev spheres whose order
// falls inside the reference radius; a point is kept only by the atoms it is
// nearest to.
// Tests: tests/properties/hf_error_test.cpp (the default shells, the Voronoi
// division, the residuals of a converged water SCF), tests/decks/prop_hferror_*.in.
#include "properties/analysis/hf_error.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "dft/grids/basis_values.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/lebedev.hpp"
#include "integrals/one_electron/pseudo_spectral.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr double kFourPi = 12.566370614359172;
constexpr double kLn2 = 0.6931471805599453;
// Passed to bfsiz before any grid work, which is where it takes effect for the basis values;
// he_Tfval and he_fDval accept it and ignore it, while V0bbDNN and V0bbD0N receive it directly.
constexpr double kCutoff = 1e-20;
constexpr int kMaxOrderStep = 21;  // orders 5 .. 131

// Basis values (order 2 when lap) of the atoms reaching x.
struct Values {
  const BasisBlock* basis;
  double* v;
  int32_t* list;
  int32_t* index;
  int32_t* offsets;
  explicit Values(const BasisBlock* b, int order) : basis(b) {
    // Ten numbers per function at order 2 (value and derivatives, indexed by kD0, kDxx and so on),
    // one at order 0. The extra element keeps the request above zero.
    v = arena_alloc<double>(int64_t{order == 2 ? 10 : 1} * b->nbf + 1);
    // One integer block cut in three: natom + 1 for list, natom + 1 for offsets and nbf + 1 for
    // index, which adds up to 2 natom + nbf + 3.
    list = arena_alloc<int32_t>(2 * int64_t{b->natom} + b->nbf + 3);
    offsets = list + b->natom + 1;
    index = offsets + b->natom + 1;
  }
  // Returns the number n of functions kept at x. Entry j < n of v belongs to basis function
  // index[j], so callers must go through index to reach coefficients or density elements. Each
  // call overwrites the last one's results, and order must match the constructor's because v was
  // sized for it.
  int at(const double* x, int order) {
    grid_nadj1(list, nullptr, basis->xyz, x, basis->r2max, -1, basis->natom);
    return order == 2 ? bfval2(basis, x, list, v, index, offsets) : bfval0(basis, x, list, v, index, offsets);
  }
  void release() { arena_free(v); }
};

// First point and count of process p's block of Nx points.
void block_of(int p, int Nx, int* first, int* count) {
  *count = (Nx + Nproc - p - 1) / Nproc;
  *first = p * (Nx / Nproc) + std::min(p, Nx % Nproc);
}

}  // namespace

// The total returned is for one atom and before he_xsrn drops points, so it is not the size of the
// grid. All four arrays need room for Nr entries.
int he_nsrp2(double* r, double* dr, int32_t* npts, int32_t* order, int a, int b, int c, int L, int Nr) {
  int nx = 0;
  for (int i = 0; i < Nr; ++i) {
    r[i] = std::exp2(static_cast<double>(b + i) / a);
    // The derivative of 2^(t/a) with respect to t, for a step of one shell.
    dr[i] = r[i] * kLn2 / a;
    // Ratio of r to the reference radius 2^(c/a), capped at 1 so that the full order L holds from
    // there outwards.
    const double s = std::exp2(static_cast<double>(std::min(b + i - c, 0)) / a);
    // Rounds L s to the nearest order of the form 6m + 5. With L = 29 and a = c = 4, the shell at
    // r = 2 gives m = 4 and order 29; r = 1 has s = 0.5, so 14.5 becomes m = 2 and order 17; r =
    // 0.0625 would give m = -1 and is clamped to order 5.
    const int m = std::clamp(static_cast<int>(std::floor((L * s - 5.0) / 6.0 + 0.5)), 0, kMaxOrderStep);
    order[i] = 6 * m + 5;
    npts[i] = nsphere(order[i]);
    nx += npts[i];
  }
  return nx;
}

// Meant to be run twice with the same input: first with null arrays to learn the count, then with
// arrays of that size. Both runs take the same path through the loops, so the counts agree. Atoms
// form the outer loop, which keeps the points of one atom together; he_xprint depends on that.
int he_xsrn(double* xyz, double* W, int32_t* labels, const double* coords, const double* r, const double* dr,
            const int32_t* npts, int Nr, int natoms) {
  std::vector<double> u(3 * kLebedevMaxPoints), v(kLebedevMaxPoints);
  int Nx = 0;
  for (int A = 0; A < natoms; ++A)
    for (int i = 0; i < Nr; ++i) {
      sphere(u.data(), v.data(), npts[i]);
      for (int l = 0; l < npts[i]; ++l) {
        double x[3];
        for (int q = 0; q < 3; ++q) x[q] = coords[3 * A + q] + r[i] * u[3 * l + q];
        bool kept = true;
        for (int B = 0; B < natoms && kept; ++B) {
          if (B == A) continue;
          double d2 = 0.0;
          for (int q = 0; q < 3; ++q) d2 += (x[q] - coords[3 * B + q]) * (x[q] - coords[3 * B + q]);
          // Compares squares, with r_i as the distance to the point's own atom. Equality keeps the
          // point, so one lying exactly midway between two atoms can be listed under both.
          kept = !(d2 < r[i] * r[i]);
        }
        if (!kept) continue;
        if (xyz != nullptr)
          for (int q = 0; q < 3; ++q) xyz[3 * int64_t{Nx} + q] = x[q];
        // The shell volume 4 pi r^2 dr shared out by the angular weights v, which carry no 4 pi of
        // their own.
        if (W != nullptr) W[Nx] = kFourPi * r[i] * r[i] * dr[i] * v[l];
        if (labels != nullptr) {
          labels[3 * int64_t{Nx}] = l;
          labels[3 * int64_t{Nx} + 1] = i;
          labels[3 * int64_t{Nx} + 2] = A;
        }
        ++Nx;
      }
    }
  return Nx;
}

void he_nxprint(const int32_t* labels, const double* r, const double* dr, const int32_t* order, const int32_t* npts,
                int Nx, int Nr, int natoms) {
  // Kept points per shell and atom, shell-major, and per atom. Set beside the npts column they
  // show how much of each sphere the neighbouring atoms cut away.
  std::vector<int> counts(int64_t{Nr} * natoms, 0), totals(natoms, 0);
  for (int p = 0; p < Nx; ++p) {
    ++counts[int64_t{labels[3 * p + 1]} * natoms + labels[3 * p + 2]];
    ++totals[labels[3 * p + 2]];
  }
  std::printf("   r        w          L     n");
  for (int A = 0; A < natoms; ++A) std::printf("  %4d", A + 1);
  std::printf("\n");
  int nx = 0;
  for (int i = 0; i < Nr; ++i) {
    std::printf("%10.6lf %9.7lf %3d  %4d", r[i], dr[i], order[i], npts[i]);
    for (int A = 0; A < natoms; ++A) std::printf("  %4d", counts[int64_t{i} * natoms + A]);
    std::printf("\n");
    nx += npts[i];
  }
  // The 24 blanks and the width of 6 put the sum under the n column, and each %6d below matches
  // the two blanks and %4d of the rows above.
  std::printf("%24s%6d", "", nx);
  for (int A = 0; A < natoms; ++A) std::printf("%6d", totals[A]);
  std::printf("\n");
  std::fflush(stdout);
}

void he_xprint(const double* xyz, const int32_t* labels, int Nx) {
  std::printf("$molecule cart\n");
  for (int p = 0; p < Nx; ++p) {
    // labels[3p - 1] is the atom of the previous point, so a slash is written where the atom
    // changes. An atom that kept no point leaves no separator.
    if (p > 0 && labels[3 * p + 2] != labels[3 * p - 1]) std::printf("/\n");
    std::printf("0 %12.8lf %12.8lf %12.8lf\n", xyz[3 * p], xyz[3 * p + 1], xyz[3 * p + 2]);
  }
  std::printf("$end\n");
  std::fflush(stdout);
}

void he_vq(double* v, const double* xyz, const double* coords, const double* Z, int m, int natoms) {
  for (int x = 0; x < m; ++x) {
    double s = 0.0;
    for (int B = 0; B < natoms; ++B) {
      double d2 = 0.0;
      for (int q = 0; q < 3; ++q) d2 += (xyz[3 * x + q] - coords[3 * B + q]) * (xyz[3 * x + q] - coords[3 * B + q]);
      // There is no guard for a point on a nucleus, where this divides by zero. The points of
      // he_xsrn avoid it: each is at least its own shell radius, which is positive, from every
      // atom.
      s -= Z[B] / std::sqrt(d2);
    }
    v[x] = s;
  }
}

// C holds nbf coefficients per orbital, one orbital after another. The basis is evaluated once per
// point and shared by all norb orbitals; where no function reaches the point, both results are
// zero.
void he_Tfval(double* f, double* t, const double* xyz, const double* C, const BasisBlock* basis, int m,
              double cutoff, int norb) {
  (void)cutoff;  // the basis extents (bfsiz) carry it
  const int nbf = basis->nbf;
  Values val(basis, 2);
  for (int x = 0; x < m; ++x) {
    const int n = val.at(xyz + 3 * x, 2);
    for (int k = 0; k < norb; ++k) {
      const double* c = C + int64_t{k} * nbf;
      double phi = 0.0, lap = 0.0;
      for (int j = 0; j < n; ++j) {
        const double* vj = val.v + 10 * j;
        const double cj = c[val.index[j]];
        phi += cj * vj[kD0];
        lap += cj * (vj[kDxx] + vj[kDyy] + vj[kDzz]);
      }
      f[k + int64_t{x} * norb] = phi;
      t[k + int64_t{x} * norb] = -0.5 * lap;
    }
  }
  val.release();
}

void he_fDval(double* out, const double* xyz, const double* D, const BasisBlock* basis, int m, double cutoff) {
  (void)cutoff;
  const int nbf = basis->nbf;
  // The loop below writes only the functions that reach a point, so the other entries need their
  // zeros from here.
  for (int64_t k = 0; k < int64_t{m} * nbf; ++k) out[k] = 0.0;
  Values val(basis, 0);
  for (int x = 0; x < m; ++x) {
    const int n = val.at(xyz + 3 * x, 0);
    for (int a = 0; a < n; ++a) {
      const int nu = val.index[a];
      double s = 0.0;
      for (int b = 0; b < n; ++b) {
        const int la = val.index[b];
        // D is a packed triangle and nu and la come in either order, so the element has to be
        // looked up through packed_index.
        s += D[packed_index(nu, la)] * val.v[b];
      }
      // Points run fastest here, unlike the orbital-fastest f and t of he_Tfval. This is the
      // layout in which he_Hfval hands the array to V0bbD0N.
      out[int64_t{nu} * m + x] = s;
    }
  }
  val.release();
}

void he_Hfval(double* fa, double* fb, double* ga, double* gb, const double* xyz, const double* Ca, double cutoff,
              const double* Cb, const double* Da, const double* Db, const BasisBlock* basis,
              const MoleculeBlock* molecule, int m, int nA, int nB, int closed) {
  const int nbf = basis->nbf;
  const int spins = closed ? 1 : 2;
  // One block for the local potential (m) and two m by nbf arrays: Y for the density times the
  // basis values, X for the exchange integrals contracted with Y.
  double* v = arena_alloc<double>(int64_t{m} + 2 * int64_t{m} * nbf + 1);
  double* Y = v + m;
  double* X = Y + int64_t{m} * nbf;
  // Assigns g the kinetic part, so it must precede the potential and exchange terms, which are
  // added to it.
  he_Tfval(fa, ga, xyz, Ca, basis, m, cutoff, nA);
  if (!closed) he_Tfval(fb, gb, xyz, Cb, basis, m, cutoff, nB);
  // Assigns v, so it has to come before the two V0bbDNN calls that accumulate the Coulomb
  // potential on top of it.
  he_vq(v, xyz, molecule->xyz, molecule->charge, m, molecule->natom);
  V0bbDNN(v, Da, xyz, basis, m, 1, cutoff);
  // The Coulomb term needs the density of both spins. In the closed case Da holds one electron per
  // orbital and is therefore counted twice.
  V0bbDNN(v, closed ? Da : Db, xyz, basis, m, 1, cutoff);
  for (int s = 0; s < spins; ++s) {
    const int no = s == 0 ? nA : nB;
    double* f = s == 0 ? fa : fb;
    double* g = s == 0 ? ga : gb;
    const double* C = s == 0 ? Ca : Cb;
    for (int x = 0; x < m; ++x)
      for (int k = 0; k < no; ++k) g[k + int64_t{x} * no] += v[x] * f[k + int64_t{x} * no];
    // Exchange acts within one spin, so Y and X are rebuilt from that spin's own density, and X is
    // cleared because V0bbD0N is given it to add to.
    he_fDval(Y, xyz, s == 0 ? Da : Db, basis, m, cutoff);
    for (int64_t e = 0; e < int64_t{m} * nbf; ++e) X[e] = 0.0;
    V0bbD0N(X, Y, xyz, basis, m, 1, cutoff, 0);
    for (int x = 0; x < m; ++x)
      for (int k = 0; k < no; ++k) {
        const double* c = C + int64_t{k} * nbf;
        double s2 = 0.0;
        // Contracting X with the orbital's coefficients gives K phi_k at the point. The sum covers
        // all nbf functions, since one that vanishes at x can still have a nonzero integral there.
        for (int mu = 0; mu < nbf; ++mu) s2 += c[mu] * X[int64_t{mu} * m + x];
        g[k + int64_t{x} * no] -= s2;
      }
  }
  arena_free(v);
}

// Every process must call this with the same Nx, nA, nB and closed. The orbitals, densities,
// points and result arrays are touched on the master only, so the others may pass null for them.
void he_fval(double* fa, double* fb, double* ga, double* gb, const double* xyz, const double* Ca, double cutoff,
             const double* Cb, const double* Da, const double* Db, const BasisBlock* basis,
             const MoleculeBlock* molecule, int Nx, int nA, int nB, int closed) {
  const int nbf = basis->nbf;
  const int64_t np = packed_size(nbf);
  // Copies of the orbitals and densities on every process.
  const int64_t size = int64_t{nbf} * nA + np + (closed ? 0 : int64_t{nbf} * nB + np);
  double* copy = arena_alloc<double>(size + 1);
  double* ca = copy;
  double* da = ca + int64_t{nbf} * nA;
  // In the closed case the beta pointers alias the alpha ones and take no space. Otherwise the
  // order ca, da, cb, db in one block lets a single broadcast carry everything.
  double* cb = closed ? ca : da + np;
  double* db = closed ? da : cb + int64_t{nbf} * nB;
  if (master) {
    std::copy(Ca, Ca + int64_t{nbf} * nA, ca);
    std::copy(Da, Da + np, da);
    if (!closed) {
      std::copy(Cb, Cb + int64_t{nbf} * nB, cb);
      std::copy(Db, Db + np, db);
    }
  }
  mpi_message(copy, size, kMsgDouble, 0, 'b');
  int first = 0, m = 0;
  block_of(Iproc, Nx, &first, &m);
  const int nbeta = closed ? 0 : nB;
  // f and g of a spin are adjacent, so one message of 2 m no numbers returns both. With nbeta = 0
  // the beta parts are empty.
  double* pts = arena_alloc<double>(3 * int64_t{m} + 2 * int64_t{m} * (nA + nbeta) + 1);
  double* la = pts + 3 * int64_t{m};  // f alpha, g alpha, f beta, g beta of the block
  double* lga = la + int64_t{m} * nA;
  double* lb = lga + int64_t{m} * nA;
  double* lgb = lb + int64_t{m} * nbeta;
  if (master) {
    for (int p = Nproc - 1; p >= 1; --p) {
      int f0 = 0, c0 = 0;
      block_of(p, Nx, &f0, &c0);
      mpi_message(const_cast<double*>(xyz) + 3 * int64_t{f0}, 3 * int64_t{c0}, kMsgDouble, p, 's');
    }
    std::copy(xyz + 3 * int64_t{first}, xyz + 3 * int64_t{first + m}, pts);
  } else {
    mpi_message(pts, 3 * int64_t{m}, kMsgDouble, 0, 'r');
  }
  he_Hfval(la, lb, lga, lgb, pts, ca, cutoff, cb, da, db, basis, molecule, m, nA, nB, closed);
  // Transposes a block from orbital-fastest to point-fastest and shifts it to its place in the
  // full grid. With Nx = 10, f0 = 3, x = 1 and k = 2, the value goes to F[24].
  auto place = [&](const double* f, const double* g, double* F, double* G, int no, int f0, int c0) {
    for (int x = 0; x < c0; ++x)
      for (int k = 0; k < no; ++k) {
        F[f0 + x + int64_t{k} * Nx] = f[k + int64_t{x} * no];
        G[f0 + x + int64_t{k} * Nx] = g[k + int64_t{x} * no];
      }
  };
  if (master) {
    place(la, lga, fa, ga, nA, first, m);
    if (!closed) place(lb, lgb, fb, gb, nB, first, m);
    for (int p = 1; p < Nproc; ++p) {
      int f0 = 0, c0 = 0;
      block_of(p, Nx, &f0, &c0);
      double* buf = arena_alloc<double>(2 * int64_t{c0} * (nA + nbeta) + 1);
      // Alpha comes first, then beta, matching the order in which the other processes send. The
      // buffer is reused for beta once place has copied alpha out.
      mpi_message(buf, 2 * int64_t{c0} * nA, kMsgDouble, p, 'r');
      place(buf, buf + int64_t{c0} * nA, fa, ga, nA, f0, c0);
      if (!closed) {
        mpi_message(buf, 2 * int64_t{c0} * nB, kMsgDouble, p, 'r');
        place(buf, buf + int64_t{c0} * nB, fb, gb, nB, f0, c0);
      }
      arena_free(buf);
    }
  } else {
    mpi_message(la, 2 * int64_t{m} * nA, kMsgDouble, 0, 's');
    if (!closed) mpi_message(lb, 2 * int64_t{m} * nB, kMsgDouble, 0, 's');
  }
  arena_free(copy);
}

void HFError(const char* molecule, const char* basis, const char* Ca, const char* Cb, const char* ea, const char* eb,
             int nA, int nB, int closed) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  bfsiz(bas, kCutoff);
  const int nbf = bas->nbf, natoms = mol->natom;
  // Input order is a, b, last exponent e, then c. The defaults give 29 shells from r = 2^(-16/4) =
  // 0.0625 to 2^(12/4) = 8, with the angular order reduced inside 2^(4/4) = 2.
  int32_t radial[4] = {4, -16, 12, 4};
  int32_t angular = 29;
  int32_t Nx = 0;
  double *xyz = nullptr, *W = nullptr;
  int32_t* labels = nullptr;
  if (master) {
    namelist(stdin, "hferror", {{"radial", kGroupInt, 4, radial}, {"angular", kGroupInt, 1, &angular}});
    const int a = radial[0], b = radial[1], c = radial[3], e = radial[2], L = angular;
    // A last exponent below the first gives no shells, hence an empty grid, instead of a negative
    // size.
    const int Nr = e - b + 1 > 0 ? e - b + 1 : 0;
    std::printf("\n\n HF Error Profile\n No=%d,%d N=%d\n Nr=%d (%d:%d//%d)\n La=%d (@%d//%d)\n", nA, nB, nbf, Nr, b, e,
                a, L, c, a);
    double* r = arena_alloc<double>(2 * int64_t{Nr} + 1);
    double* dr = r + Nr;
    int32_t* np = arena_alloc<int32_t>(2 * int64_t{Nr} + 1);
    int32_t* order = np + Nr;
    std::printf(" nx=%d\n", he_nsrp2(r, dr, np, order, a, b, c, L, Nr));
    Nx = he_xsrn(nullptr, nullptr, nullptr, mol->xyz, r, dr, np, Nr, natoms);
    std::printf(" Nx=%d\n", Nx);
    xyz = arena_alloc<double>(4 * int64_t{Nx} + 1);
    W = xyz + 3 * int64_t{Nx};
    labels = arena_alloc<int32_t>(3 * int64_t{Nx} + 1);
    he_xsrn(xyz, W, labels, mol->xyz, r, dr, np, Nr, natoms);
    he_nxprint(labels, r, dr, order, np, Nx, Nr, natoms);
    he_xprint(xyz, labels, Nx);
  }
  // The others did not build the grid but need Nx to work out their own block in he_fval.
  mpi_message(&Nx, 1, kMsgInt32, 0, 'b');
  const int64_t pk = packed_size(nbf);
  const int norb = closed ? nA : nA + nB;
  double* C = nullptr;
  double* e = nullptr;
  double* D = nullptr;
  if (master) {
    // Room for both spins of C, e and D whether closed or not, followed by f and g for norb
    // orbitals each. The pointers set below rely on this order.
    C = arena_alloc<double>(2 * int64_t{nbf} * nbf + 2 * int64_t{nbf} + 2 * pk + 2 * int64_t{Nx} * norb + 1);
    e = C + 2 * int64_t{nbf} * nbf;
    D = e + 2 * int64_t{nbf};
    disk_read(Ca, 0, C, 8 * int64_t{nbf} * nbf);
    disk_read(ea, 0, e, 8 * int64_t{nbf});
    if (!closed) {
      disk_read(Cb, 0, C + int64_t{nbf} * nbf, 8 * int64_t{nbf} * nbf);
      disk_read(eb, 0, e + nbf, 8 * int64_t{nbf});
    }
  }
  // D = C C^T over the first nA columns with factor 1, so each orbital holds one electron. All
  // processes make the call, though the matrices exist on the master alone.
  multiply(C, C, D, nbf, nA, nbf, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  if (!closed)
    multiply(master ? C + int64_t{nbf} * nbf : nullptr, master ? C + int64_t{nbf} * nbf : nullptr,
             master ? D + pk : nullptr, nbf, nB, nbf, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  // f (Nx x norb, column by column), then g, on the master.
  double* f = master ? D + 2 * pk : nullptr;
  double* g = master ? f + int64_t{Nx} * norb : nullptr;
  // The beta columns follow the nA alpha columns in f and g. In the closed case those pointers
  // mark the end of the alpha part and are not dereferenced.
  he_fval(f, master ? f + int64_t{Nx} * nA : nullptr, g, master ? g + int64_t{Nx} * nA : nullptr, xyz, C, kCutoff,
          master ? C + int64_t{nbf} * nbf : nullptr, D, master ? D + pk : nullptr, bas, mol, Nx, nA, nB, closed);
  if (master) {
    std::printf("f:\n");
    prmat(f, Nx, norb, 0);
    std::printf("g:\n");
    prmat(g, Nx, norb, 0);
    for (int k = 0; k < nA; ++k) {
      const double* fk = f + int64_t{k} * Nx;
      const double* gk = g + int64_t{k} * Nx;
      double ff = 0.0, fg = 0.0, gg = 0.0;
      for (int x = 0; x < Nx; ++x) {
        ff += W[x] * fk[x] * fk[x];
        fg += W[x] * fk[x] * gk[x];
        gg += W[x] * gk[x] * gk[x];
      }
      const double ek = e[k];
      // R is the expanded square <g|g> - 2e<f|g> + e^2<f|f>. For S = 1, H = e and <g|g> = e^2 it
      // cancels to zero; since it is a difference of larger terms, rounding can leave a tiny value
      // of either sign.
      std::printf("%3da: S=%12.10lf H=%12.10lf R=%12.10lf\n", k + 1, ff, fg, gg - 2.0 * ek * fg + ek * ek * ff);
    }
    std::fflush(stdout);
  }
  arena_free(mol);
}

}  // namespace qv

// The zeroth-order orbitals of the series: the occupied block rotated to
// diagonalise F + Vxc[D_occ], the virtual block to diagonalise F; the
// integrals and Fock blocks transformed into them (Foo then not diagonal),
// eo and ev replaced by the zeroth-order energies, then the series with its
// densities over the integrals. The print keys PT4DOO and PT4YNO add the
// developer checks: the series' derivatives with respect to the occupied
// Fock block and to the orbital coefficients, from the densities and by
// central differences. For the gradient, a functional without the
// parametrised potential (Vxc zero) leaves the orbitals canonical for F;
// with it the occupied rotation's response comes from
// rpt_potential_response and the HF response runs in the HF orbitals.
//
// Tests: the deck scripts tests/decks/correlation/pt4_checks.py, pt4_gradient.py.
#include "correlation/sd/drivers/perturbation_series_driver.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <vector>

#include "correlation/sd/ao/density_back_transform.hpp"
#include "correlation/sd/densities/orbital_response.hpp"
#include "correlation/sd/drivers/perturbation_series_potential.hpp"
#include "correlation/sd/drivers/records.hpp"
#include "correlation/sd/kernels/three_operand.hpp"
#include "correlation/sd/methods/fourth_order_series.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/density_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/transform/restricted_transform.hpp"
#include "dft/xc/functional_names.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/print_keys.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/record_arithmetic.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/ri/grid_xc_matrices.hpp"

namespace qv {

namespace {

using namespace sd_rec;

constexpr char kDnno[] = "ci.Dnno";  // density of the occupied orbitals, packed, master
constexpr char kFnno[] = "ci.Fnno";  // F + Vxc, packed, master
constexpr double kStep = 1.0e-4;      // of the coefficient check
// With the parametrised potential's gradient (master).
constexpr char kChf[] = "ci.PT4Cnn";   // HF orbitals
constexpr char kEhf[] = "ci.PT4en";    // HF orbital energies
constexpr char kUoo[] = "ci.PT4Uoo";   // C'_o = C_o Uoo
constexpr char kUvv[] = "ci.PT4Uvv";   // C'_v = C_v Uvv
constexpr char kVnno[] = "ci.PT4Vnno";  // V of the occupied density, packed
constexpr char kQnno[] = "ci.PT4Qnno";  // C' Y C'^T, packed
constexpr char kKnno[] = "ci.PT4Knno";  // adjoint kernel of Q, packed
constexpr char kVx[] = "ci.PT4Vx";      // tr(Q dV/dR), 3 natom
constexpr char kKco[] = "ci.PT4Kco";    // C^T K C over the occupied orbitals

struct Shape {
  const char* name;
  int rows, cols, m, Ns;
};

}  // namespace

void rpt_add_gradient(const char* molecule, const char* gradient) {
  MoleculeBlock* mol = rdmol(1, molecule);
  const int64_t bytes = 24 * int64_t{mol->natom};
  arena_free(mol);
  if (!master || disk_inquire(kVx) == 0) return;
  std::vector<double> a(static_cast<size_t>(bytes / 8)), b(a.size());
  disk_read(kVx, 0, a.data(), bytes);
  disk_read(gradient, 0, b.data(), bytes);
  for (size_t k = 0; k < a.size(); ++k) b[k] += a[k];
  disk_write(gradient, 0, b.data(), bytes);
  disk_free(kVx);
}

int rpt_functional_potential(const char* functional) {
  int32_t potential = 0;
  if (master) {
    FunctionalDescriptor f{};
    disk_read(functional, 0, &f, sizeof f);
    // df_F0nn integrates the parametrised form only: without its sizes the
    // potential vanishes and the series is that of functional HF.
    potential = f.vgga != 0 || f.n[0] != 0 || f.n[1] != 0 || f.n[2] != 0;
  }
  mpi_message(&potential, 1, kMsgInt32, 0, 'b');
  return potential;
}

namespace {

// The records of a prepared run, named once for the energy and the checks.
struct Run {
  const char *ints, *cmo, *R4;
  const double* eref;
  int n, nc, no, nv, aoladder;
  bool triples;
};

// The integral blocks the series reads, in the order of its arguments.
constexpr const char* kBlocks[6] = {kRoooo, kRvooo, kRvvoo, kRvovo, kRvvvo, kRvvvv};
// Two-particle densities apart from the integrals (the coefficient check).
constexpr const char* kPblocks[6] = {sd_rec::pt4::kPoooo, sd_rec::pt4::kPvooo, sd_rec::pt4::kPvvoo,
                                     sd_rec::pt4::kPvovo, sd_rec::pt4::kPvvvo, sd_rec::pt4::kPvvvv};

// The series; P the names of the two-particle densities (null: none).
double energy(const Run& r, const char* Doo, const char* Dvv, const char* const* P, double* E) {
  auto p = [&](int k) { return P == nullptr || (k == 5 && r.R4 == nullptr) ? nullptr : P[k]; };
  auto* const f = r.triples ? &r_E_PT4SDTQ : &r_E_PT4SDQ;
  return f(kEo, kEv, kFoo, kFvv, kRoooo, kRvooo, kRvvoo, kRvovo, kRvvvo, r.R4, kDo, kDv, Doo, Dvv, p(0), p(1), p(2),
           p(3), p(4), p(5), kTvo, kTvvoo, kZvvoo, kQoooo, kQvvoo, kQoo, kQvv, kTnnoo, kZnnoo, kGnnoo, kYnnoo, r.ints,
           r.cmo, r.eref, E, r.n, r.nc, r.no, r.nv, r.aoladder);
}

// The record shapes of the integral blocks (rows, cols, m, Ns).
std::vector<Shape> block_shapes(int no, int nv) {
  return {{kRoooo, no, no, no, no}, {kRvooo, nv, no, no, no}, {kRvvoo, nv, nv, no, no},
          {kRvovo, nv, nv, no, no}, {kRvvvo, nv, nv, nv, no}, {kRvvvv, nv, nv, nv, nv}};
}

// sum X Y over two records of one shape, sliced or whole on the master;
// the sum on the master.
double dot(const char* X, const char* Y, const Shape& s) {
  double sum = 0.0;
  if (s.m != 0 && s.Ns != 0) {
    const int64_t S = static_cast<int64_t>(s.rows) * s.cols * s.m;
    std::vector<double> x(static_cast<size_t>(S)), y(static_cast<size_t>(S));
    for (int64_t k = 0; k < s.Ns; ++k) {
      if (!rsd_owns(k) || S == 0) continue;
      disk_read(X, 8 * rsd_slice_slot(k) * S, x.data(), 8 * S);
      disk_read(Y, 8 * rsd_slice_slot(k) * S, y.data(), 8 * S);
      for (int64_t e = 0; e < S; ++e) sum += x[static_cast<size_t>(e)] * y[static_cast<size_t>(e)];
    }
    mpi_message(&sum, 1, kMsgDouble, 0, '+');
  } else if (master) {
    const int64_t S = static_cast<int64_t>(s.rows) * s.cols;
    std::vector<double> x(static_cast<size_t>(S)), y(static_cast<size_t>(S));
    disk_read(X, 0, x.data(), 8 * S);
    disk_read(Y, 0, y.data(), 8 * S);
    for (int64_t e = 0; e < S; ++e) sum += x[static_cast<size_t>(e)] * y[static_cast<size_t>(e)];
  }
  return sum;
}

void transform(const Run& r, const char* fock, int print) {
  const bool four = r.aoladder == 0;
  rsd_Rnnnn(r.ints, fock, r.cmo, kFnc, kFno, kFnv, kFcc, kFoc, kFvc, kFoo, kFvo, kFvv, kEc, kEo, kEv, kRnnno,
            four ? kRnnnv : nullptr, kRnnoo, kRnono, kRnvno, four ? kRnvnv : nullptr, kRnooo, kRnvoo, kRnovo, kRnvvo,
            four ? kRnvvv : nullptr, kRoooo, kRvooo, kRvvoo, kRvovo, kRvvvo, r.R4, static_cast<unsigned>(r.n),
            static_cast<unsigned>(r.nc), static_cast<unsigned>(r.no), static_cast<unsigned>(r.nv), 1,
            four ? 4 : 3, print);
}

// The zeroth-order energies in place of those of the transformation.
void zeroth_order_energies(const Run& r, const char* orben) {
  if (!master) return;
  disk_copy(kEo, orben, 0, 8 * static_cast<int64_t>(r.nc), 8 * static_cast<int64_t>(r.no));
  disk_copy(kEv, orben, 0, 8 * static_cast<int64_t>(r.nc + r.no), 8 * static_cast<int64_t>(r.nv));
}

void put(const char* rec, int64_t at, double x) {
  if (master) disk_write(rec, 8 * at, &x, 8);
}

void print_block(const char* title, const char* rec, int no) {
  if (!master || no <= 0) return;
  std::vector<double> d(static_cast<size_t>(no) * no);
  disk_read(rec, 0, d.data(), 8 * static_cast<int64_t>(d.size()));
  std::printf("%s", title);
  for (int j = 0; j < no; ++j)
    for (int i = 0; i <= j; ++i) std::printf("Doo(%2d,%2d)=%14.11lf\n", i, j, d[i + static_cast<size_t>(no) * j]);
  std::fflush(stdout);
}

int print_key_on(const char* key) {
  int32_t on = 0;
  if (master) {
    char keys[rec::kWordBytes] = {};
    disk_read(rec::kPrint, 0, keys, sizeof keys);
    keys[sizeof keys - 1] = '\0';
    on = strkey(keys, key) > 0 ? 1 : 0;
  }
  mpi_message(&on, 1, kMsgInt32, 0, 'b');
  return on;
}

// dE/dC_np from the densities: the energy's derivatives with respect to
// the integral and Fock blocks (at the unmoved orbitals) contracted with
// the blocks' derivatives in C_np. The blocks are polynomials of degree 4
// at most in one coefficient, so the five-point derivative of the
// contraction is exact. With the four-virtual integrals only.
void analytic_coefficient_derivatives(const Run& r, const char* fock, const char* orben) {
  const std::vector<Shape> shapes = block_shapes(r.no, r.nv);
  for (int k = 0; k < 6; ++k)
    rsd_alloc(kPblocks[k], shapes[k].rows, shapes[k].cols, shapes[k].m, shapes[k].Ns, 1);
  transform(r, fock, 0);
  zeroth_order_energies(r, orben);
  double e = 0.0;
  energy(r, kDoo, kDvv, kPblocks, &e);
  if (master) std::printf("\n Yno, the densities over the integrals' derivatives:\n");
  const Shape foo{kFoo, r.no, r.no, 0, 0}, fvv{kFvv, r.nv, r.nv, 0, 0};
  for (int p = r.nc; p < r.n; ++p)
    for (int nu = 0; nu < r.n; ++nu) {
      const int64_t at = nu + static_cast<int64_t>(r.n) * p;
      double c = 0.0, s[4] = {};
      if (master) disk_read(r.cmo, 8 * at, &c, 8);
      const double t[4] = {-2.0, -1.0, 1.0, 2.0};
      for (int k = 0; k < 4; ++k) {
        put(r.cmo, at, c + t[k] * kStep);
        transform(r, fock, 0);
        for (int b = 0; b < 6; ++b) s[k] += dot(kPblocks[b], kBlocks[b], shapes[static_cast<size_t>(b)]);
        s[k] += dot(kDoo, kFoo, foo) + dot(kDvv, kFvv, fvv);
      }
      put(r.cmo, at, c);
      if (master) {
        std::printf("Yno(%2d,%2d)=%14.11lf\n", nu, p, (s[0] - 8.0 * s[1] + 8.0 * s[2] - s[3]) / (12.0 * kStep));
        std::fflush(stdout);
      }
    }
  for (int k = 5; k >= 0; --k) disk_free(kPblocks[k]);
}

// The response of the series when the occupied orbitals are canonical for
// F (no parametrised potential): along any path Foo stays diag(eo)
// and Fvv diag(ev), so the Fock-block densities join the orbital-energy
// diagonals, and the rest is the closing phase of the canonical series:
// the Lagrangian of the integral blocks, the rotations within the occupied
// and virtual blocks from it, the HF response, the AO two-particle density
// over the integral record.
// With the parametrised potential (p not null) the occupied block takes its
// response from rpt_potential_response, and the HF response runs in the HF
// orbitals.
void canonical_closing(const Run& r, const char* dens, const char* wdens, const char* orben, double eemin, double conv,
                       int maxit, const PotentialRecords* p) {
  const int n = r.n, nc = r.nc, no = r.no, nv = r.nv;
  if (master)
    for (const auto& [d, D, m] : {std::tuple{kDo, kDoo, no}, std::tuple{kDv, kDvv, nv}}) {
      std::vector<double> x(static_cast<size_t>(m)), y(static_cast<size_t>(m) * m);
      if (m == 0 || (p != nullptr && D == kDoo)) continue;
      disk_read(d, 0, x.data(), 8 * static_cast<int64_t>(m));
      disk_read(D, 0, y.data(), 8 * static_cast<int64_t>(y.size()));
      for (int p = 0; p < m; ++p) x[static_cast<size_t>(p)] += y[static_cast<size_t>(p) * (m + 1)];
      disk_write(d, 0, x.data(), 8 * static_cast<int64_t>(m));
    }
  const bool four = r.aoladder == 0;
  const char* Rnnnv = four ? kRnnnv : nullptr;
  const char* Rnvnv = four ? kRnvnv : nullptr;
  const char* Rnvvv = four ? kRnvvv : nullptr;
  const unsigned N = static_cast<unsigned>(n), Nc = static_cast<unsigned>(nc), No = static_cast<unsigned>(no),
                 Nv = static_cast<unsigned>(nv);
  const int maxvirt = four ? 4 : 3;
  const SdIntermediates inter{kRnnno, Rnnnv, kRnnoo, kRnono, kRnvno, Rnvnv, kRnooo, kRnvoo, kRnovo, kRnvvo, Rnvvv};
  const SdDensityBlocks blocks{kRoooo, kRvooo, kRvvoo, kRvovo, kRvvvo, r.R4};
  rsd_Pnnno(r.ints, r.cmo, kWno, nullptr, nullptr, inter, nullptr, nullptr, nullptr, inter, blocks, N, Nc, No, Nv, 1,
            maxvirt);
  if (!four) {
    rsd_XnbijYabij(kZvvoo, kGnnoo, r.cmo, kWno, n, nc, 1.0, no, nv);
    rsd_XnbijYabij(kTvvoo, kYnnoo, r.cmo, kWno, n, nc, 1.0, no, nv);
  }
  if (p == nullptr) rsd_Doo(kDoo, kWno, r.cmo, kDo, kEo, n, 1.0, eemin, no, nc);
  rsd_Doo(kDvv, kWno, r.cmo, kDv, kEv, n, 1.0, eemin, nv, nc + no);
  if (p != nullptr) rpt_potential_response(*p, r.cmo, kDoo, kDvv, kDo, kEo, kWno, n, nc, no, nv);
  r_D_HF(dens, wdens, kDoo, kDvv, p != nullptr ? p->ehf : orben, kXvo, conv, kWvo, kWno, p != nullptr ? p->Chf : r.cmo,
         kD0nn, kD1nn, kF1nn, r.ints, n, nc, no, nv, 1, maxit);
  if (p != nullptr) rpt_potential_energy_weighted(*p, wdens, n, nc, no);
  rsd_Pnnnn(r.ints, r.cmo, kD0nn, kD1nn, kRnnno, Rnnnv, kTnnoo, kZnnoo, nullptr, nullptr, N, Nc, No, Nv, maxvirt,
            r.aoladder, 0);
}

}  // namespace

void test_Y_PT4SDTQ(const char* ints, const char* fock, const char* cmo, const char* orben, const double* eref, int N,
                    int Nc, int No, int Nv, int aoladder) {
  const Run r{ints, cmo, aoladder == 0 ? kRvvvv : nullptr, eref, N, Nc, No, Nv, aoladder, true};
  if (r.nc >= r.n || r.n <= 0) return;
  if (aoladder == 0) analytic_coefficient_derivatives(r, fock, orben);
  if (master) std::printf("\n Yno, central differences:\n");
  for (int p = r.nc; p < r.n; ++p)
    for (int nu = 0; nu < r.n; ++nu) {
      const int64_t at = nu + static_cast<int64_t>(r.n) * p;
      double c = 0.0, e[2] = {0.0, 0.0};
      if (master) disk_read(r.cmo, 8 * at, &c, 8);
      for (int k = 0; k < 2; ++k) {
        put(r.cmo, at, k == 0 ? c + kStep : c - kStep);
        transform(r, fock, 0);
        zeroth_order_energies(r, orben);
        energy(r, nullptr, nullptr, nullptr, e + k);
      }
      put(r.cmo, at, c);
      if (master) {
        std::printf("Yno(%2d,%2d)=%14.11lf\n", nu, p, (e[0] - e[1]) / (2.0 * kStep));
        std::fflush(stdout);
      }
    }
}

void rpt_Energy(const char* molecule, const char* basis, const char* functional, const char* grid,
                const char* gridw, const char* ints, const char* fock, const char* cmo, const char* orben,
                const char* dens, const char* wdens, const double* eref, double* E, const char* word, unsigned Nc,
                unsigned No, unsigned Nv, unsigned N, int v4, int gradient, double eemin, double conv, int maxit) {
  // The series runs for PT4SDTQ and PT4SDQ only.
  if (std::strcmp(word, "PT4SDTQ") != 0 && std::strcmp(word, "PT4SDQ") != 0) return;
  const int n = static_cast<int>(N), nc = static_cast<int>(Nc), no = static_cast<int>(No), nv = static_cast<int>(Nv);
  const int aoladder = v4 == 0 ? 1 : 0, maxvirt = v4 != 0 ? 4 : 3;
  const int64_t packed = static_cast<int64_t>(n) * (n + 1) / 2;
  const bool potential = gradient != 0 && rpt_functional_potential(functional) != 0;
  // The potential's gradient term waits for the AO gradient (rpt_add_gradient).
  std::vector<double> vx;
  if (potential) {
    MoleculeBlock* mol = rdmol(1, molecule);
    vx.assign(3 * static_cast<size_t>(mol->natom), 0.0);
    arena_free(mol);
    if (master) disk_alloc(kVx, 8 * static_cast<int64_t>(vx.size()));
  }
  if (master) {
    disk_alloc(kDnno, 8 * packed);
    disk_alloc(kFnno, 8 * packed);
  }
  const PotentialRecords pot{molecule, basis, functional, grid, gridw, kChf, kEhf, kUoo, kUvv, kDnno, kVnno, kQnno,
                             kKnno, fock, kKco};
  if (potential && master) {
    const int64_t nn = static_cast<int64_t>(n) * n;
    for (const auto& [name, bytes] : {std::pair{kChf, 8 * nn}, std::pair{kEhf, 8 * int64_t{n}},
                                      std::pair{kUoo, 8 * int64_t{no} * no}, std::pair{kUvv, 8 * int64_t{nv} * nv},
                                      std::pair{kVnno, 8 * packed}, std::pair{kQnno, 8 * packed},
                                      std::pair{kKnno, 8 * packed},
                                      std::pair{kKco, 8 * int64_t{nc + no} * (nc + no)}})
      disk_alloc(name, std::max<int64_t>(bytes, 8));
    // The HF orbitals and energies, which the zeroth-order ones replace.
    disk_copy(kChf, cmo, 0, 0, 8 * nn);
    disk_copy(kEhf, orben, 0, 0, 8 * int64_t{n});
  }
  std::vector<Shape> r = {{kFnc, n, nc, 0, 0},   {kFno, n, no, 0, 0},   {kFnv, n, nv, 0, 0},
                          {kFcc, nc, nc, 0, 0},  {kFoc, no, nc, 0, 0},  {kFvc, nv, nc, 0, 0},
                          {kFoo, no, no, 0, 0},  {kFvo, nv, no, 0, 0},  {kFvv, nv, nv, 0, 0},
                          {kEc, 1, nc, 0, 0},    {kEo, 1, no, 0, 0},    {kEv, 1, nv, 0, 0},
                          {kDo, 1, no, 0, 0},    {kDv, 1, nv, 0, 0},    {kRnnno, n, -1, n, no},
                          {kRnnoo, n, n, no, no}, {kRnono, n, -1, no, no}, {kRnvno, n, -1, nv, no},
                          {kRnooo, n, no, no, no}, {kRnvoo, n, nv, no, no}, {kRnovo, n, nv, no, no},
                          {kRnvvo, n, nv, nv, no}, {kRoooo, no, no, no, no}, {kRvooo, nv, no, no, no},
                          {kRvvoo, nv, nv, no, no}, {kRvovo, nv, nv, no, no}, {kRvvvo, nv, nv, nv, no}};
  if (maxvirt == 4)
    for (const Shape& s : std::vector<Shape>{
             {kRnnnv, n, -1, n, nv}, {kRnvnv, n, -1, nv, nv}, {kRnvvv, n, nv, nv, nv}, {kRvvvv, nv, nv, nv, nv}})
      r.push_back(s);
  if (aoladder != 0)
    for (const char* x : {kTnnoo, kGnnoo, kZnnoo, kYnnoo}) r.push_back({x, n, n, no, no});
  r.push_back({kTvo, nv, no, 0, 0});
  r.push_back({kTvvoo, nv, nv, no, no});
  r.push_back({kZvvoo, nv, nv, no, no});
  // The Fock-block densities apart from the Fock blocks, which the checks
  // read after the energy.
  r.push_back({kDoo, no, no, 0, 0});
  r.push_back({kDvv, nv, nv, 0, 0});
  // The Lagrangian, the AO densities and the work of the orbital response.
  if (gradient != 0)
    for (const Shape& s : std::vector<Shape>{{kWno, n, n, 0, 0}, {kD0nn, n, -1, 0, 0}, {kD1nn, n, -1, 0, 0},
                                             {kF1nn, n, -1, 0, 0}})
      r.push_back(s);
  for (const Shape& s : r) rsd_alloc(s.name, s.rows, s.cols, s.m, s.Ns, 1);
  if (gradient != 0) {
    rsd_alloc(kXvo, n, n, 0, 0, 2);
    rsd_alloc(kWvo, n, n, 0, 0, 3);
  }

  // F0 of the occupied orbitals: F + Vxc of their density (no factor 2).
  scfDnn(kDnno, nullptr, cmo, n, nc + no);
  df_F0nn(molecule, basis, functional, grid, gridw, kDnno, kDnno, kFnno, kFnno, 1, 1);
  if (master) add_Xn(kFnno, fock, kFnno, 0, 0, 0, 1.0, 1.0, packed);
  diagFoo(kFnno, cmo, potential ? kUoo : nullptr, orben, n, nc, no);
  diagFoo(fock, cmo, potential ? kUvv : nullptr, orben, n, nc + no, nv);

  const Run run{ints, cmo, aoladder == 0 ? kRvvvv : nullptr, eref, n, nc, no, nv, aoladder,
                std::strcmp(word, "PT4SDTQ") == 0};
  transform(run, fock, 1);
  zeroth_order_energies(run, orben);
  // The checks leave the integrals in place: not with a gradient.
  const bool doo_check = gradient == 0 && run.triples && print_key_on("PT4DOO") != 0,
             yno_check = gradient == 0 && run.triples && print_key_on("PT4YNO") != 0;
  // The checks read the integrals after the energy: no densities over them.
  energy(run, kDoo, kDvv, doo_check || yno_check ? nullptr : kBlocks, E);
  if (doo_check) {
    print_block("\n Doo, dE/dFoo of the series:\n", kDoo, no);
    if (master) std::printf("\n Doo, central differences:\n");
    double e = 0.0;
    test_D_PT4SDTQ(kEo, kEv, kFoo, kFvv, kRoooo, kRvooo, kRvvoo, kRvovo, kRvvvo, run.R4, kDo, kDv, kDoo, kDvv,
                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kTvo, kTvvoo, kZvvoo, kQoooo, kQvvoo, kQoo,
                   kQvv, kTnnoo, kZnnoo, kGnnoo, kYnnoo, ints, cmo, eref, &e, n, nc, no, nv, aoladder);
  }
  if (yno_check) {
    test_Y_PT4SDTQ(ints, fock, cmo, orben, eref, n, nc, no, nv, aoladder);
  }
  if (gradient != 0) {
    canonical_closing(run, dens, wdens, orben, eemin, conv, maxit, potential ? &pot : nullptr);
    disk_free(kWvo);
    disk_free(kXvo);
  }
  if (potential) rpt_potential_gradient(pot, vx.data());
  for (auto s = r.rbegin(); s != r.rend(); ++s) disk_free(s->name);
  if (master) {
    if (potential) {
      for (const char* name : {kKco, kKnno, kQnno, kVnno, kUvv, kUoo, kEhf, kChf}) disk_free(name);
      disk_write(kVx, 0, vx.data(), 8 * static_cast<int64_t>(vx.size()));
    }
    disk_free(kFnno);
    disk_free(kDnno);
  }
}

}  // namespace qv

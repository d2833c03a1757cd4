// MP2 on a density-functional Fock matrix (EMP2DF) and the check of its
// parameter derivatives by differences (EMP2DF_param).
//
// The occupied orbitals are made semicanonical with F + V_xc[D0], the
// virtual ones with F itself; the ordinary pair-energy kernels then give E2
// with the orbital energies of those blocks. The reference density D0 is
// that of the SCF (spin-averaged for an open shell), and the rotations
// stay inside the occupied and the virtual spaces, so repeated calls see
// the same D0 and the same grid term. V_xc is the model potential of the
// descriptor's parametrised form (sizes n, parameters p), not the named
// functional's own potential: a name such as B3LYP without n has an empty
// form, adds nothing, and the energy is MP2's.
//
// Tests: tests/decks/correlation/mp2df_*.in (functional HF gives MP2; the
// unrestricted path on a closed shell gives the closed-shell E2; the
// parameter derivatives against the differences printed beside them);
// tests/decks/correlation/mp2df_functionals.py (named functionals give MP2,
// the Slater form a peer's number).
#include "correlation/conventional/mp2df_driver.hpp"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/pair_energies.hpp"
#include "correlation/conventional/records.hpp"
#include "dft/xc/functional_names.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/record_arithmetic.hpp"
#include "scf/kernels/step_kernels.hpp"

namespace qv {

namespace {

// Relative step of the differences in a parameter, and the step of a zero one.
constexpr double kRelativeStep = 0.001;
constexpr double kZeroStep = 0.001;

constexpr char kTimeTransformation[] = "Integral Transformation";
constexpr char kTimeEnergy[] = "Energy and Density Matrix";

struct Phase {
  explicit Phase(const char* n) : name(n) {
    timer(name, '0');
    timer(name, '-');
  }
  ~Phase() {
    timer(name, '+');
    timer(name, 'r');
  }
  const char* name;
};

void print_energies(const double* R, double e0) {
  std::printf(" E0     = %15.8lf\n E2(aa) = %15.8lf\n E2(bb) = %15.8lf\n E2(ab) = %15.8lf\n E2     = %15.8lf\n"
              " E      = %15.8lf\n",
              e0, R[1], R[2], R[3], R[0], e0 + R[0]);
  std::fflush(stdout);
}

FunctionalDescriptor read_descriptor(const char* functional) {
  FunctionalDescriptor f{};
  disk_read(functional, 0, &f, sizeof f);
  return f;
}

}  // namespace

void EMP2DF(const XcGridTerms& xc, const char* molecule, const char* basis, const char* functional,
            const char* gradient, const char* grid, const char* weights, const char* integrals, const char* Ca,
            const char* Cb, const char* ea, const char* eb, const char* Fa, const char* Fb, const char* Da,
            const char* Db, double* E, int nc, int noa, int nob, int N, int restricted, int newgrid) {
  const bool closed = restricted != 0 && noa == nob;
  const int64_t w = packed_size(N), nn = int64_t{N} * N;
  if (master) {
    // A restricted SCF keeps its one orbital set in "Ca": a run's first call
    // (the one that builds the grid) starts the beta set from it, not from
    // what "Cb" held. The alpha rotation below mixes the doubly and singly
    // occupied orbitals of "Ca", so later calls keep the beta set of "Cb",
    // whose rotations stay inside the beta spaces.
    if (restricted != 0 && !closed && newgrid != 0) {
      add_Xn(Cb, Ca, Ca, 0, 0, 0, 1.0, 0.0, nn);
      add_Xn(eb, ea, ea, 0, 0, 0, 1.0, 0.0, N);
    }
    using namespace conv_rec;
    if (closed) {
      for (const char* r : {kDa0, kFa0, kDa1}) disk_alloc(r, 8 * w);
      disk_alloc(kYa, 8 * nn);
    } else {
      for (const char* r : {kDa0, kDb0, kFa0, kFb0, kDa1, kDb1}) disk_alloc(r, 8 * w);
      disk_alloc(kYa, 8 * nn);
      disk_alloc(kYb, 8 * nn);
    }
  }
  scfDnn(conv_rec::kDa0, nullptr, Ca, N, nc + noa);
  if (!closed) {
    scfDnn(conv_rec::kDb0, nullptr, Cb, N, nc + nob);
    if (master) {
      add_Xn(conv_rec::kDa0, conv_rec::kDa0, conv_rec::kDb0, 0, 0, 0, 0.5, 0.5, w);
      add_Xn(conv_rec::kDb0, conv_rec::kDa0, conv_rec::kDa0, 0, 0, 0, 1.0, 0.0, w);
    }
  }
  xc.matrices(molecule, basis, functional, grid, weights, conv_rec::kDa0, conv_rec::kDb0, conv_rec::kFa0,
              conv_rec::kFb0, closed ? 1 : 0, newgrid);
  if (master) {
    add_Xn(conv_rec::kFa0, Fa, conv_rec::kFa0, 0, 0, 0, 1.0, 1.0, w);
    if (!closed) add_Xn(conv_rec::kFb0, Fb, conv_rec::kFb0, 0, 0, 0, 1.0, 1.0, w);
  }
  diagFoo(conv_rec::kFa0, Ca, nullptr, ea, N, nc, noa);
  if (!closed) diagFoo(conv_rec::kFb0, Cb, nullptr, eb, N, nc, nob);
  diagFoo(Fa, Ca, nullptr, ea, N, nc + noa, N - nc - noa);
  if (!closed) diagFoo(Fb, Cb, nullptr, eb, N, nc + nob, N - nc - nob);

  double R[4] = {};
  {
    Phase t(kTimeTransformation);
    RnnnoI(conv_rec::kRnnna, integrals, Ca, N, nc, noa);
    if (!closed) RnnnoI(conv_rec::kRnnnb, integrals, Cb, N, nc, nob);
  }
  {
    Phase t(kTimeEnergy);
    if (closed)
      E2cNNNoI(conv_rec::kRnnna, Ca, ea, Da, conv_rec::kYa, R, nc, noa, N);
    else
      E2uNNNoI(conv_rec::kRnnna, conv_rec::kRnnnb, Ca, Cb, ea, eb, Da, Db, conv_rec::kYa, conv_rec::kYb, R, nc, noa,
               nob, N);
  }
  if (master) {
    const double e0 = E[0];
    E[0] = e0 + R[0];
    print_energies(R, e0);
  }
  mp2Dnn(conv_rec::kDa1, Da, Ca, N, nc, noa);
  if (!closed) mp2Dnn(conv_rec::kDb1, Db, Cb, N, nc, nob);
  if (gradient != nullptr)
    xc.derivatives(molecule, basis, functional, grid, weights, gradient, conv_rec::kDa0, conv_rec::kDb0,
                   conv_rec::kDa1, conv_rec::kDb1, closed ? 1 : 0);

  if (!closed) disk_free(conv_rec::kRnnnb);
  disk_free(conv_rec::kRnnna);
  if (master) {
    using namespace conv_rec;
    if (closed)
      for (const char* r : {kYa, kDa1, kFa0, kDa0}) disk_free(r);
    else
      for (const char* r : {kYb, kYa, kDb1, kDa1, kFb0, kFa0, kDb0, kDa0}) disk_free(r);
  }
}

void EMP2DF_param(const XcGridTerms& xc, const char* molecule, const char* basis, const char* functional,
                  const char* grid, const char* weights, const char* integrals, const char* Ca, const char* Cb,
                  const char* ea, const char* eb, const char* Fa, const char* Fb, const char* Da, const char* Db,
                  double* E, int nc, int noa, int nob, int N, int restricted) {
  FunctionalDescriptor f{};
  int32_t np = 0;
  double e0 = 0.0;
  if (master) {
    f = read_descriptor(functional);
    np = f.nvgga;
    e0 = E[0];
    disk_alloc(conv_rec::kGxc, 8 * int64_t{np});
  }
  mpi_message(&np, 1, kMsgInt32, 0, 'b');
  // analytic[i], then the difference quotients.
  std::vector<double> g(2 * static_cast<size_t>(np) + 1, 0.0);
  double* analytic = g.data();
  double* quotient = g.data() + np;
  EMP2DF(xc, molecule, basis, functional, conv_rec::kGxc, grid, weights, integrals, Ca, Cb, ea, eb, Fa, Fb, Da, Db, E,
         nc, noa, nob, N, restricted, 1);
  if (master) {
    disk_read(conv_rec::kGxc, 0, analytic, 8 * int64_t{np});
    disk_free(conv_rec::kGxc);
  }
  for (int i = 0; i < np; ++i) {
    double h = 0.0, plus = 0.0, minus = 0.0;
    auto shifted = [&](double by, double* e) {
      if (master) {
        f.p[i] += by;
        disk_write(functional, 0, &f, sizeof f);
      }
      EMP2DF(xc, molecule, basis, functional, nullptr, grid, weights, integrals, Ca, Cb, ea, eb, Fa, Fb, Da, Db, e, nc,
             noa, nob, N, restricted, 0);
    };
    if (master) h = f.p[i] != 0.0 ? kRelativeStep * f.p[i] : kZeroStep;
    shifted(h, &plus);
    shifted(-2.0 * h, &minus);
    if (master) {
      f.p[i] += h;
      disk_write(functional, 0, &f, sizeof f);
      quotient[i] = (plus - minus) / (2.0 * h);
      std::printf(" g(%2d)=%14.10lf,%14.10lf\n", i, quotient[i], analytic[i] - quotient[i]);
      std::fflush(stdout);
    }
  }
  if (master) {
    std::printf("PT2>E=%22.15e\n", E[0] - e0);
    for (int i = 0; i < np; ++i) std::printf("PT2>g=%22.15e\n", analytic[i]);
    std::fflush(stdout);
  }
}

}  // namespace qv

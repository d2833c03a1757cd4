// Harmonic vibrational analysis of the Cartesian Hessian of "Molecule":
// rigid motions projected out in Cartesian coordinates (and, on request, the
// gradient direction), mass weighting, diagonalisation, frequencies,
// reduced masses, infrared, Raman and Raman optical activity intensities,
// the normal modes, the zero-point energy and the ideal-gas thermochemistry
// per temperature, and the Molden block; one line names an imaginary mode
// that bends a straight centre.
//
// Masses in u are turned into electron masses with kElectronMassesPerAmu
// (units.hpp). Mass weighting: w_k = 1 / sqrt(mu m_A) for the atom A of
// coordinate k, gradients g_k w_k and Hessians H_kl w_k w_l. An eigenvector q
// of the weighted Hessian is a vibration when q / w has no overlap with the
// rigid motions; the Cartesian displacement of the mode is w q, its reduced
// mass 1 / |w q|^2. Frequencies are sign(lambda) sqrt(|lambda|) (hartree),
// negative for imaginary modes.
//
// Group "thermo" (master):
// | key         | type        | default | meaning                                  |
// |-------------|-------------|---------|------------------------------------------|
// | project     | int         | 0       | also project out the gradient direction  |
// | sigma       | double      | 1       | rotational symmetry number               |
// | temperature | double x128 | 298.15  | K, above 0; the list ends at a negative  |
// | mass        | int         | 1       | 0: every atom 1 u                        |
// | localize    | int x2      | 0 0     | first mode (from 1) and number to localise |
// | diagonalize | int         | 0       | > 0 all processes, < 0 no analysis       |
// Tested by tests/geometry/drivers/vibrational_analysis_test.cpp and the
// decks tests/decks/geometry/hessian_* and opt_straight_water_saddle.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/coordinates/coordinate_sets.hpp"
#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/units.hpp"
#include "geometry/drivers/vibrational_analysis.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/projections.hpp"
#include "numlib/numerics/sorting.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/print_keys.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr int kMaxTemperatures = 128;
constexpr double kRigidEigenvalue = 1000.0;
constexpr int kModesPerBlock = 6;
constexpr int kAlpha = 6;      // polarisability derivative values per coordinate
constexpr int kG = 9;          // dipole-magnetic dipole
constexpr int kA = 18;         // dipole-quadrupole
constexpr int kPerMode = kAlpha + kG + kA;

struct ThermoInput {
  int32_t project = 0;
  double sigma = 1.0;
  double temperature[kMaxTemperatures];
  int32_t mass = 1;
  int32_t localize[2] = {0, 0};
  int32_t diagonalize = 0;
  int ntemp = 0;
};

void read_thermo(ThermoInput& in) {
  in.temperature[0] = 298.15;
  for (int k = 1; k < kMaxTemperatures; ++k) in.temperature[k] = -1.0;
  if (namelist(stdin, "thermo",
               {{"project", kGroupInt, 1, &in.project},
                {"sigma", kGroupReal, 1, &in.sigma},
                {"temperature", kGroupReal, kMaxTemperatures, in.temperature},
                {"mass", kGroupInt, 1, &in.mass},
                {"localize", kGroupInt, 2, in.localize},
                {"diagonalize", kGroupInt, 1, &in.diagonalize}}) != 0)
    stop();
  // A list that ends at its first entry leaves no temperature: the run would
  // print no thermochemistry and say nothing ("diagonalize" < 0 skips the analysis).
  if (in.temperature[0] < 0.0)
    stopf(" $thermo temperature: entry 1 is %g K (above 0 allowed; a negative entry ends the list, and none is left)\n",
          in.temperature[0]);
  while (in.ntemp < kMaxTemperatures && in.temperature[in.ntemp] >= 0.0) {
    if (!(in.temperature[in.ntemp] > 0.0))
      stopf(" $thermo temperature: entry %d is 0 K (the partition functions need T above 0)\n", in.ntemp + 1);
    ++in.ntemp;
  }
  if (!(in.sigma > 0.0)) stopf(" $thermo sigma: %g (above 0 allowed)\n", in.sigma);
  in.localize[0] -= 1;
}

void print_rule() { std::printf("\n ----------------------------------------------------------------------"); }

}  // namespace

void inertxx(double* tensor, const double* xyz, const double* mass, int N) {
  clear(tensor, 6, 0.0);
  double total = 0.0, c[3] = {0.0, 0.0, 0.0};
  for (int a = 0; a < N; ++a) {
    total += mass[a];
    for (int k = 0; k < 3; ++k) c[k] += mass[a] * xyz[3 * a + k];
  }
  if (N < 1 || total == 0.0) return;
  for (double& v : c) v /= total;
  for (int a = 0; a < N; ++a) {
    const double x = xyz[3 * a] - c[0], y = xyz[3 * a + 1] - c[1], z = xyz[3 * a + 2] - c[2];
    const double m = mass[a];
    tensor[0] += m * (y * y + z * z);
    tensor[1] -= m * x * y;
    tensor[2] += m * (x * x + z * z);
    tensor[3] -= m * x * z;
    tensor[4] -= m * y * z;
    tensor[5] += m * (x * x + y * y);
  }
}

void rama(double* activity, double* depolarisation, const double* a) {
  const double abar = (a[0] + a[2] + a[5]) / 3.0;
  const double sq = a[0] * a[0] + a[2] * a[2] + a[5] * a[5] + 2.0 * (a[1] * a[1] + a[3] * a[3] + a[4] * a[4]);
  const double gamma2 = 0.5 * (3.0 * sq - 9.0 * abar * abar);
  *activity = 45.0 * abar * abar + 7.0 * gamma2;
  const double d = 45.0 * abar * abar + 4.0 * gamma2;
  *depolarisation = d != 0.0 ? 3.0 * gamma2 / d : 0.0;
}

void roa(double* d90, double* d180, const double* a, const double* G, const double* A, double c, double w) {
  const double tr = a[0] + a[2] + a[5];
  const double sq = a[0] * a[0] + a[2] * a[2] + a[5] * a[5] + 2.0 * (a[1] * a[1] + a[3] * a[3] + a[4] * a[4]);
  const double aa = 1.5 * sq - 0.5 * tr * tr;
  const double ab = 1.5 * (G[0] * a[0] + (G[1] + G[3]) * a[1] + G[4] * a[2] + (G[2] + G[6]) * a[3] +
                           (G[5] + G[7]) * a[4] + G[8] * a[5]) -
                    0.5 * tr * (G[0] + G[4] + G[8]);
  const double aq = 1.5 * w *
                    (a[0] * (A[10] - A[5]) + a[2] * (A[5] - A[12]) + a[5] * (A[12] - A[10]) +
                     a[1] * (A[2] - A[9] + A[13] - A[8]) + a[3] * (A[3] - A[1] + A[16] - A[14]) +
                     a[4] * (A[6] - A[4] + A[11] - A[15]));
  *d90 = aa != 0.0 ? -(6.0 * ab - 2.0 * aq) / (3.0 * aa * c) : 0.0;
  *d180 = aa != 0.0 ? -(24.0 * ab + 8.0 * aq) / (3.0 * aa * c) : 0.0;
  std::printf("aa=%14.10lf ab=%14.10lf aq=%14.10lf\n", aa, ab, aq);
}

void prnfreq(const int32_t* Z, const double* xyz, const double* displacements, const double* frequencies, int N,
             int nmodes) {
  const int64_t n = 3 * static_cast<int64_t>(N);
  std::printf("freq>[Molden Format]\nfreq>[FREQ]\n");
  for (int i = 0; i < nmodes; ++i) std::printf("freq>%8.2lf\n", frequencies[i] * kHartreeInverseCm);
  std::printf("freq>[FR-COORD]\n");
  for (int a = 0; a < N; ++a)
    std::printf("freq> %2s %12.7lf %12.7lf %12.7lf\n", atsymb(Z[a]), xyz[3 * a], xyz[3 * a + 1], xyz[3 * a + 2]);
  std::printf("freq>[FR-NORM-COORD]\n");
  for (int i = 0; i < nmodes; ++i) {
    const double* x = displacements + n * i;
    const double norm = std::sqrt(dot(x, x, n));
    const double f = norm > 0.0 ? 1.0 / norm : 0.0;
    std::printf("freq>vibration %3d\n", i + 1);
    for (int a = 0; a < N; ++a)
      std::printf("freq> %10.7lf %10.7lf %10.7lf\n", f * x[3 * a], f * x[3 * a + 1], f * x[3 * a + 2]);
  }
  std::fflush(stdout);
}

namespace {

// The master's state of one analysis: the weighted Hessian and its modes,
// the rigid motions, the frequencies, displacements and intensities.
struct Vib {
  ThermoInput in;
  MoleculeBlock* mol = nullptr;
  int32_t n = 0;
  double *H = nullptr, *U = nullptr, *lambda = nullptr;
  double *mass = nullptr, *w = nullptr, *g = nullptr, *T = nullptr;
  double moments[3] = {0.0, 0.0, 0.0};
  double total_mass = 0.0;
  int nrigid = 0, nvib = 0, rotor = kRotorNonLinear;
  double *nu = nullptr, *x = nullptr, *redm = nullptr, *ir = nullptr, *ints = nullptr;
};

constexpr double kMu = kElectronMassesPerAmu;

// A structure the optimiser leaves a linear molecule in is straight only to
// its tolerance (0.002-0.03 degrees; 0.1 from a Cartesian run). Counted as
// bent, the "rotation" about the axis projected out is a bend of the atoms'
// tiny offsets: a bend mode goes and the pairs split (HNCSe RHF/6-31G,
// 415.55 458.77 564.24 for 403.82 x2, 479.71 x2). A structure whose smallest
// unit-mass moment about the centroid is within this fraction of the largest
// (0.2 degrees off straight at the H of HCN) is taken as linear.
constexpr double kStraightMoments = 1e-6;

// T (6 rows of 3N, from tr6) of a nearly straight structure: rows 3 and 4
// replaced by the unit rotations about the two axes across the line through
// the centroid, row 5 cleared; true when so, with one line saying it.
bool nearly_straight(double* T, const double* xyz, int N) {
  if (N < 3) return false;
  const int64_t n = 3 * static_cast<int64_t>(N);
  double* one = arena_alloc<double>(N);
  for (int a = 0; a < N; ++a) one[a] = 1.0;
  double I[6], e[9], lambda[3];
  inertxx(I, xyz, one, N);
  arena_free(one);
  jacdiag(I, e, lambda, 3, 0);
  if (!(lambda[0] <= kStraightMoments * lambda[2])) return false;
  double c[3] = {0.0, 0.0, 0.0};
  for (int a = 0; a < N; ++a)
    for (int k = 0; k < 3; ++k) c[k] += xyz[3 * a + k] / N;
  clear(T + 3 * n, 3 * n, 0.0);
  for (int r = 0; r < 2; ++r) {
    const double* u = e + 3 * (r + 1);
    double* row = T + (3 + r) * n;
    const double f = 1.0 / std::sqrt(lambda[r + 1]);
    for (int a = 0; a < N; ++a) {
      const double d[3] = {xyz[3 * a] - c[0], xyz[3 * a + 1] - c[1], xyz[3 * a + 2] - c[2]};
      row[3 * a] = f * (u[1] * d[2] - u[2] * d[1]);
      row[3 * a + 1] = f * (u[2] * d[0] - u[0] * d[2]);
      row[3 * a + 2] = f * (u[0] * d[1] - u[1] * d[0]);
    }
  }
  std::printf(" Linear molecule: smallest moment %.1e of the largest (unit masses); 5 rigid motions projected.\n",
              lambda[0] / lambda[2]);
  return true;
}

// Masses, inertia, and the Hessian without the rigid motions (and the
// gradient direction when asked), mass-weighted (master).
void weighted_hessian(Vib& vb) {
  const ThermoInput& in = vb.in;
  MoleculeBlock* mol = vb.mol = rdmol(0, rec::kMolecule);
  const int N = mol->natom;
  const int n = vb.n = 3 * N;
  const int64_t nn = n;
  const double mu = kMu;
  std::printf("\n ========================================\n VIBRATIONAL ANALYSIS and THERMOCHEMISTRY\n"
              " ========================================\n");
  double* mass = vb.mass = arena_alloc<double>(N + 3 * nn + 6 * nn + nn * nn + nn + (nn * (nn + 1)) / 2 + 1);
  double* w = vb.w = mass + N;
  double* g = vb.g = w + nn;
  double* T = vb.T = g + nn;
  vb.U = T + 6 * nn;
  vb.lambda = vb.U + nn * nn;
  double* H = vb.H = vb.lambda + nn;
  for (int a = 0; a < N; ++a) mass[a] = in.mass != 0 ? mol->mass[a] : 1.0;
  double I[6], Iv[9], pm[3];
  inertxx(I, mol->xyz, mass, N);
  std::printf("  Atomic Masses (amu)\n");
  for (int a = 0; a < N; ++a) std::printf(" %3d  %3s  %10.6lf\n", a + 1, atsymb(mol->z[a]), mass[a]);
  std::printf("\n Tensor of Inertia (amu*bohr*bohr)\n %10.4lf %10.4lf %10.4lf\n %10.4lf %10.4lf %10.4lf\n"
              " %10.4lf %10.4lf %10.4lf",
              I[0], I[1], I[3], I[1], I[2], I[4], I[3], I[4], I[5]);
  jacdiag(I, Iv, pm, 3, 0);
  std::printf("\n         Principal Moments\n %10.4lf %10.4lf %10.4lf\n", pm[0], pm[1], pm[2]);
  for (int a = 0; a < N; ++a) {
    vb.total_mass += mu * mass[a];
    for (int k = 0; k < 3; ++k) w[3 * a + k] = 1.0 / std::sqrt(mu * mass[a]);
  }
  for (int k = 0; k < 3; ++k) vb.moments[k] = mu * pm[k];

  disk_read(rec::kGradient, 0, g, 8 * nn);
  disk_read(rec::kHessian, 0, H, 8 * (packed_size(nn)));
  int nrigid = tr6(T, mol->xyz, n);
  if (nrigid < 6) {
    std::printf(" Linear molecule.\n");
    vb.rotor = N > 1 ? kRotorLinear : kRotorAtom;
  } else if (nearly_straight(T, mol->xyz, N)) {
    nrigid = 5;
    vb.rotor = kRotorLinear;
  }
  vb.nrigid = nrigid;
  for (int r = 0; r < nrigid; ++r) add(g, T + nn * r, nn, -dot(T + nn * r, g, nn));
  projm(H, T, n, nrigid, 0.0);
  muln(g, g, w, nn);
  mulnn(H, w, n);
  vb.nvib = n - nrigid;
  if (in.project != 0) {
    const double norm = std::sqrt(dot(g, g, nn));
    if (norm > 0.0) {
      scale(g, nn, 1.0 / norm);
      projm(H, g, n, 1, 0.0);
      vb.nvib -= 1;
    }
  }
}

// The rigid motions (overlap of q / w with T) and the gradient direction
// set aside at the end, the vibrations ascending, localised when asked
// (master).
void order_vibrations(Vib& vb) {
  const int n = vb.n, nrigid = vb.nrigid, nvib = vb.nvib;
  const int64_t nn = n;
  double *U = vb.U, *lambda = vb.lambda, *w = vb.w, *T = vb.T, *g = vb.g;
  {
    double* ov = arena_alloc<double>(2 * nn + 3 * nn);
    double* b = ov + nn;
    int32_t* idx = reinterpret_cast<int32_t*>(b + nn);
    int32_t* tmp = idx + nn;
    for (int64_t i = 0; i < nn; ++i) {
      for (int64_t k = 0; k < nn; ++k) b[k] = U[nn * i + k] / w[k];
      ov[i] = 0.0;
      for (int r = 0; r < nrigid; ++r) {
        const double t = dot(T + nn * r, b, nn);
        ov[i] += t * t;
      }
    }
    ivsort(ov, idx, tmp, n);
    for (int r = 0; r < nrigid; ++r) lambda[idx[n - 1 - r]] = kRigidEigenvalue;
    if (nvib < n - nrigid) {
      int best = -1;
      double obest = -1.0;
      for (int i = 0; i < n - nrigid; ++i) {
        const double o = std::fabs(dot(U + nn * idx[i], g, nn));
        if (o > obest) {
          obest = o;
          best = idx[i];
        }
      }
      if (best >= 0) lambda[best] = kRigidEigenvalue;
    }
    arena_free(ov);
  }
  ordev(U, lambda, n, n, 1);

  const int32_t* localize = vb.in.localize;
  if (localize[1] > 0) {
    if (localize[0] < 0 || localize[0] + localize[1] > nvib)
      stopf(" $thermo localize: modes %d to %d asked, %d vibrations\n", localize[0] + 1, localize[0] + localize[1],
            nvib);
    std::printf(" localize: i=%d, n=%d\n", localize[0] + 1, localize[1]);
    locmode(U + nn * localize[0], vb.mol->xyz, lambda + localize[0], vb.mol->natom, localize[1]);
  }
}

// Frequencies, Cartesian displacements, reduced masses; the dipole and
// polarisability derivatives of every mode with the infrared, Raman and
// optical-activity intensities (master).
void intensities(Vib& vb) {
  const int nvib = vb.nvib;
  const int64_t nn = vb.n;
  double* nu = vb.nu = arena_alloc<double>(nn + nn * nn + 2 * nn + 6 * nn + 3 * nn + 33 * nn + 3);
  double* x = vb.x = nu + nn;
  double* redm = vb.redm = x + nn * nn;
  double* ir = vb.ir = redm + nn;
  double* ints = vb.ints = ir + nn;  // Raman activity, depolarisation, ROA 90, ROA 180 per mode
  double* dxr = ints + 6 * nn;
  double* axr = dxr + 3 * nn;
  double* wave = axr + 33 * nn;
  for (int i = 0; i < nvib; ++i) {
    nu[i] = std::copysign(std::sqrt(std::fabs(vb.lambda[i])), vb.lambda[i]);
    muln(x + nn * i, vb.U + nn * i, vb.w, nn);
    const double x2 = dot(x + nn * i, x + nn * i, nn);
    redm[i] = x2 > 0.0 ? 1.0 / x2 : 0.0;
  }

  disk_read(rec::kDipoleX, 0, dxr, 8 * 3 * nn);
  disk_read(rec::kPolarizX, 0, axr, 8 * 33 * nn);
  disk_read(rec::kWave, 0, wave, 8);
  disk_read(rec::kA137, 0, wave + 1, 8);
  const double omega = wave[0];
  const double c = wave[1];
  int flag = 0;
  for (int64_t k = 6 * nn; k < 33 * nn && flag == 0; ++k)
    if (axr[k] != 0.0) flag = 2;
  for (int64_t k = 0; k < 6 * nn && flag == 0; ++k)
    if (axr[k] != 0.0) flag = 1;
  if (omega != 0.0) std::printf("\n incident light wavelength = %8.3lf nm\n", 1e7 / (omega * kHartreeInverseCm));
  std::printf("\n Dipole and Polarizability Derivatives:\n");
  for (int i = 0; i < nvib; ++i) {
    const double* xi = x + nn * i;
    double d[3] = {0, 0, 0}, p[kPerMode];
    clear(p, kPerMode, 0.0);
    for (int64_t k = 0; k < nn; ++k) {
      for (int q = 0; q < 3; ++q) d[q] += dxr[3 * k + q] * xi[k];
      for (int q = 0; q < kAlpha; ++q) p[q] += axr[kAlpha * k + q] * xi[k];
      for (int q = 0; q < kG; ++q) p[kAlpha + q] += axr[kAlpha * nn + kG * k + q] * xi[k];
      for (int q = 0; q < kA; ++q) p[kAlpha + kG + q] += axr[(kAlpha + kG) * nn + kA * k + q] * xi[k];
    }
    const double* ap = p;
    const double* Gp = p + kAlpha;
    const double* Ap = p + kAlpha + kG;
    ir[i] = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    double* in_i = ints + 4 * i;
    rama(in_i, in_i + 1, ap);
    in_i[2] = in_i[3] = 0.0;
    if (flag == 2) roa(in_i + 2, in_i + 3, ap, Gp, Ap, c, omega);
    std::printf(" mode %3d, freq=%7.2lf%c\n", i + 1, std::fabs(nu[i]) * kHartreeInverseCm, nu[i] < 0.0 ? 'i' : ' ');
    std::printf("  dipole:\n   Dx=%10.7lf Dy=%10.7lf Dz=%10.7lf\n", d[0], d[1], d[2]);
    if (flag >= 1)
      std::printf("  e. dipole - e. dipole:\n   Axx=%10.7lf\n   Axy=%10.7lf Ayy=%10.7lf\n"
                  "   Axz=%10.7lf Ayz=%10.7lf Azz=%10.7lf\n",
                  ap[0], ap[1], ap[2], ap[3], ap[4], ap[5]);
    if (flag == 2) {
      std::printf("  e. dipole - m. dipole:\n   Axx=%10.7lf Axy=%10.7lf Axz=%10.7lf\n"
                  "   Ayx=%10.7lf Ayy=%10.7lf Ayz=%10.7lf\n   Azx=%10.7lf Azy=%10.7lf Azz=%10.7lf\n",
                  Gp[0], Gp[3], Gp[6], Gp[1], Gp[4], Gp[7], Gp[2], Gp[5], Gp[8]);
      std::printf("  e. dipole - e. quadrupole:\n");
      static const char* kRows[3] = {"x", "y", "z"};
      for (int dd = 0; dd < 3; ++dd) {
        const char* r = kRows[dd];
        std::printf("   A%sxx=%10.7lf\n   A%sxy=%10.7lf A%syy=%10.7lf\n   A%sxz=%10.7lf A%syz=%10.7lf A%szz=%10.7lf\n",
                    r, Ap[dd], r, Ap[3 + dd], r, Ap[6 + dd], r, Ap[9 + dd], r, Ap[12 + dd], r, Ap[15 + dd]);
      }
    }
  }
}

// A chain started exactly straight keeps its bend gradients zero by
// symmetry, and an optimisation ends on the straight point even where that
// is a saddle in the bend (butatrienone RHF/6-31G: 95.22i cm-1, the bent
// minimum 2.7e-5 Eh lower). One line names the lowest imaginary mode that
// bends a straight centre (straight_bend_centre); a turn of end groups about
// the line bends nothing.
void straight_saddle_line(const Vib& vb) {
  const int64_t nn = vb.n;
  for (int i = 0; i < vb.nvib && vb.nu[i] < 0.0; ++i) {
    const int j = straight_bend_centre(vb.mol->xyz, vb.mol->z, vb.x + nn * i, vb.mol->natom);
    if (j < 0) continue;
    std::printf(" Saddle point in the bend: mode %d (%.2lfi cm-1) bends the straight chain at atom %d.\n", i + 1,
                -vb.nu[i] * kHartreeInverseCm, j + 1);
    return;
  }
}

// The summary table and the mass-weighted normal modes, six to a block
// (master).
void print_modes(const Vib& vb) {
  const int nvib = vb.nvib;
  const int64_t nn = vb.n;
  const double mu = kMu;
  const double *nu = vb.nu, *redm = vb.redm, *ir = vb.ir, *ints = vb.ints, *U = vb.U;
  std::printf("\n Harmonic Frequencies (cm^-1), Reduced Masses (amu),\n IR Intensities (km/mol),\n"
              " Raman Scattering Activities (A^4/amu),\n Raman Depolarization Ratios,\n"
              " Raman Optical Activities (10^-4)\n");
  const char* rule = " *------*---------*--------*---------*---------*--------*-----------*-----------*\n";
  std::printf("%s | Mode | Freq.   | Mass.  | IR Int. |Raman A. |Raman D.| ROA (90)  | ROA (180) |\n%s", rule, rule);
  for (int i = 0; i < nvib; ++i) {
    const double* in_i = ints + 4 * i;
    std::printf(" | %4d | %7.2lf%c| %6.2lf | %7.3lf | %7.3lf | %6.4lf | %9.5lf | %9.5lf |\n", i + 1,
                std::fabs(nu[i]) * kHartreeInverseCm, nu[i] < 0.0 ? 'i' : ' ', redm[i] / mu, ir[i] * kInfraredKmMol * mu,
                in_i[0] * kRamanAngstrom4 * mu, in_i[1], in_i[2] * 1e4, in_i[3] * 1e4);
  }
  std::printf("%s", rule);

  std::printf("\n ====================================================\n"
              " Normal Modes (mass-weighted) and Frequencies (cm^-1)\n"
              " ====================================================\n");
  for (int i0 = 0; i0 < nvib; i0 += kModesPerBlock) {
    const int i1 = i0 + kModesPerBlock < nvib ? i0 + kModesPerBlock : nvib;
    std::printf("\n mode  ");
    for (int i = i0; i < i1; ++i) std::printf("    %4d  ", i + 1);
    std::printf("\n freq. ");
    for (int i = i0; i < i1; ++i)
      std::printf("  %6.1lf %c", std::fabs(nu[i]) * kHartreeInverseCm, nu[i] < 0.0 ? 'i' : ' ');
    std::printf("\n");
    for (int64_t k = 0; k < nn; ++k) {
      std::printf("\n%4d %c ", static_cast<int>(k / 3) + 1, "xyz"[k % 3]);
      for (int i = i0; i < i1; ++i) std::printf("%10.6lf", U[nn * i + k]);
    }
    std::printf("\n");
  }
}

// The zero-point energy and the thermochemistry at every temperature, then
// the Molden groups when printed (master).
void thermochemistry(const Vib& vb) {
  const ThermoInput& in = vb.in;
  const int nvib = vb.nvib;
  const double* nu = vb.nu;
  double energy = 0.0;
  disk_read(rec::kEnergy, 0, &energy, sizeof energy);
  double zpve = 0.0;
  for (int i = 0; i < nvib; ++i)
    if (nu[i] > 0.0) zpve += 0.5 * nu[i];
  std::printf("\n E = %12.6lf    E0 = %12.6lf\n", energy, energy + zpve);
  std::printf("\n ZPVE = %8.6lf a.u. = %9.4lf kcal/mol\n", zpve, zpve * kHartreeKcalMol);
  print_rule();
  std::printf("\n");
  for (int t = 0; t < in.ntemp; ++t) {
    ThermoRows r;
    thermo(&r, in.temperature[t], vb.total_mass, vb.moments, vb.rotor, in.sigma, nu, nvib, zpve);
    std::printf(" T = %8.3lf K      ln(Q)       S          U          H          G\n"
                "                              cal/mol*K  kcal/mol   kcal/mol   kcal/mol\n"
                " ----------------------------------------------------------------------\n",
                in.temperature[t]);
    static const char* kRow[4] = {" translational    ", " rotational       ", " vibrational      ",
                                  " total            "};
    for (int k = 0; k < 4; ++k)
      std::printf("%s%9.4lf   %8.4lf   %8.4lf   %8.4lf   %8.4lf\n", kRow[k], r.lnq[k], 1000.0 * r.S[k], r.U[k], r.H[k],
                  r.G[k]);
    std::printf(" ----------------------------------------------------------------------\n");
  }

  char keys[rec::kWordBytes + 1] = {};
  disk_read(rec::kPrint, 0, keys, rec::kWordBytes);
  if (strkey(keys, "MOLDEN") > 0) prnfreq(vb.mol->z, vb.mol->xyz, vb.x, nu, vb.mol->natom, nvib);
}

}  // namespace

int straight_bend_centre(const double* xyz, const int32_t* Z, const double* u, int N) {
  // Sine 0.1 is the set builder's limit for plain bends; a bend of 0.1 of the
  // largest move keeps a mode that turns end groups about the line out.
  constexpr double kStraightSine = 0.1;
  constexpr double kBendShare = 0.1;
  double umax = 0.0;
  for (int a = 0; a < N; ++a) umax = std::fmax(umax, std::sqrt(dot(u + 3 * a, u + 3 * a, 3)));
  for (int j = 0; j < N; ++j) {
    int nb[3], m = 0;
    double d[3][3], r[3];
    for (int a = 0; a < N && m < 3; ++a) {
      if (a == j) continue;
      for (int c = 0; c < 3; ++c) d[m][c] = xyz[3 * a + c] - xyz[3 * j + c];
      r[m] = std::sqrt(dot(d[m], d[m], 3));
      if (r[m] <= rbond(Z[a], Z[j], 1, kBondSlack)) nb[m++] = a;
    }
    if (m != 2 || islinear(xyz + 3 * nb[0], xyz + 3 * j, xyz + 3 * nb[1], kStraightSine) != 1) continue;
    double e[3], b[3];
    for (int c = 0; c < 3; ++c) {
      e[c] = d[1][c] - d[0][c];
      b[c] = 0.0;
    }
    scale(e, 3, 1.0 / std::sqrt(dot(e, e, 3)));
    for (int s = 0; s < 2; ++s)
      for (int c = 0; c < 3; ++c) b[c] += (u[3 * nb[s] + c] - u[3 * j + c]) / r[s];
    add(b, e, 3, -dot(b, e, 3));
    if (std::sqrt(dot(b, b, 3)) * r[0] >= kBendShare * umax && umax > 0.0) return j;
  }
  return -1;
}

void check_thermo() {
  ThermoInput in;
  if (master) read_thermo(in);
}

void vibran() {
  Vib vb;
  if (master) read_thermo(vb.in);
  mpi_message(&vb.in.diagonalize, 1, kMsgInt32, 0, 'b');
  if (vb.in.diagonalize < 0) return;

  if (master) weighted_hessian(vb);
  mpi_message(&vb.n, 1, kMsgInt32, 0, 'b');
  if (vb.in.diagonalize > 0)
    diagonalize(vb.H, vb.U, vb.lambda, vb.n);
  else if (master)
    jacdiag(vb.H, vb.U, vb.lambda, vb.n, 0);
  if (!master) return;

  order_vibrations(vb);
  intensities(vb);
  print_modes(vb);
  straight_saddle_line(vb);
  thermochemistry(vb);
  std::fflush(stdout);
  arena_free(vb.mol);
}

}  // namespace qv

// Names and layouts of the records of the geometry drivers: the optimiser
// records ("Opt." family), the path and chain records ("Path." family), and
// the names of other folders' records the drivers read. Only the master's
// record store holds them. N atoms, n = 3N Cartesian coordinates;
// lengths bohr, angles radians, energies hartree. Coordinate lists are
// CoordList entries (geometry/coordinates/coordinate_list.hpp) with 0-based
// atoms.
//
// Options, written once by inpopt from the group "optimize":
//   kState      int32 x2   states of a two-state search
//   kCartesian  int32      1 Cartesian steps, 0 internal steps
//   kExact      int32      exact Hessian at every step
//   kSymmetry   int32      impose the point group (Cartesian steps)
//   kGterm      int32      the Cartesian Hessian holds the gradient term
//   kFragment   int32      move only the first fragment / keep the lattice
//   kTolerance  double x2  largest gradient, largest displacement
//   kTrust      double x3  largest, smallest and current trust radius
//   kRadius     double x2  step radius of the path drivers, first points
//   kBend       double x2  bend-term parameters of the IRC driver
//   kWeights    double x3  metric weights of stretches, bends, torsions
//   kMaxSteps   int32      step limit; sizes the histories
//   kSaddle     int32      saddle search (Cartesian: number of followed modes)
//   kFollow     int32      followed eigenvector, 0-based
//   kCircle, kPoints, kMassWeight, kMaximize, kMinimize (x2), kBack, kDown,
//   kLocalize (x2), kEnergy (double), kCubicFit, kNoise, kDe0 (double),
//   kPrint     int32 unless marked
//   kNfix       int32      fixed coordinates (internal steps only)
//   kKfix       int32 x5 Nfix   their CoordList entries, no terminator
//   kRfix       double x2 Nfix  start targets, then end targets
//   kNK, kK     int32, int32 x5 (NK+1)   the user's coordinate list
// State kept between the calls of a step driver:
//   kStep int32 (-1 before the first call), kExits int32 (0 go on,
//   kConverged, kStepLimit), kNewGrid int32, kLogGmin int32, kDE double
//   (predicted change of the last step), kKgrid int32 x MaxSteps,
//   kE double x MaxSteps, kX and kG double x n (MaxSteps + 1), kGx, kDx
//   double x n, kTx double x n max(saddle, 8), kVx double x n n, kXX double
//   x n(n+1)/2 (V V^T packed), kHx double x m(m+1)/2 (current Cartesian
//   Hessian, packed; m = n, or 3M + 6 for a periodic structure).
#pragma once

#include "geometry/energy/records.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv::opt {

inline constexpr const char* kState = "Opt.state";
inline constexpr const char* kCartesian = "Opt.cartesian";
inline constexpr const char* kExact = "Opt.exact";
inline constexpr const char* kSymmetry = "Opt.symm";
inline constexpr const char* kGterm = "Opt.gterm";
inline constexpr const char* kFragment = "Opt.fragment";
inline constexpr const char* kTolerance = "Opt.tolerance";
inline constexpr const char* kTrust = "Opt.trust";
inline constexpr const char* kRadius = "Opt.radius";
inline constexpr const char* kBend = "Opt.bend";
inline constexpr const char* kWeights = "Opt.wr";
inline constexpr const char* kMaxSteps = "Opt.MaxSteps";
inline constexpr const char* kSaddle = "Opt.saddle";
inline constexpr const char* kFollow = "Opt.follow";
inline constexpr const char* kCircle = "Opt.circle";
inline constexpr const char* kPoints = "Opt.points";
inline constexpr const char* kMassWeight = "Opt.massw";
inline constexpr const char* kMaximize = "Opt.maximize";
inline constexpr const char* kMinimize = "Opt.minimize";
inline constexpr const char* kBack = "Opt.back";
inline constexpr const char* kDown = "Opt.down";
inline constexpr const char* kLocalize = "Opt.localize";
inline constexpr const char* kEnergy = "Opt.en";
inline constexpr const char* kCubicFit = "Opt.cubfit";
inline constexpr const char* kNoise = "Opt.noise";
inline constexpr const char* kDe0 = "Opt.de0";
inline constexpr const char* kPrint = "Opt.print";
inline constexpr const char* kNfix = "Opt.Nfix";
inline constexpr const char* kKfix = "Opt.Kfix";
inline constexpr const char* kRfix = "Opt.Rfix";
inline constexpr const char* kStep = "Opt.step";
inline constexpr const char* kExits = "Opt.exits";
inline constexpr const char* kNewGrid = "Opt.newgrid";
inline constexpr const char* kLogGmin = "Opt.loggmin";
inline constexpr const char* kDE = "Opt.dE";
inline constexpr const char* kNK = "Opt.NK";
inline constexpr const char* kK = "Opt.K";
inline constexpr const char* kKgrid = "Opt.kgrid";
inline constexpr const char* kE = "Opt.E";
inline constexpr const char* kX = "Opt.X";
inline constexpr const char* kG = "Opt.G";
inline constexpr const char* kGx = "Opt.Gx";
inline constexpr const char* kDx = "Opt.Dx";
inline constexpr const char* kTx = "Opt.Tx";
inline constexpr const char* kVx = "Opt.Vx";
inline constexpr const char* kXX = "Opt.XX";
inline constexpr const char* kHx = "Opt.Hx";
// Points of the IRC path, n doubles each at offset n i: mass-weighted
// coordinates, mass-weighted gradients and unit tangents.
inline constexpr const char* kXs = "Opt.Xs";
inline constexpr const char* kGs = "Opt.Gs";
inline constexpr const char* kPs = "Opt.Ps";
// Derivative of H g by the coordinates (packed), kept by the gradient-extremal points.
inline constexpr const char* kSx = "Opt.Sx";
// History of SADDLE (nk internal coordinates, M cycles): the line parameters
// s of the structures (sorted), dE/ds and the energy, the end points R_a and
// R_b of the line (double x nk), the highest structure's Cartesian position,
// gradient (double x n) and energy.
inline constexpr const char* kLineS = "Opt.s";    // double x (2M + 1)
inline constexpr const char* kLineGs = "Opt.gs";  // double x 2M
inline constexpr const char* kLineA = "Opt.Ra";
inline constexpr const char* kLineB = "Opt.Rb";
inline constexpr const char* kHighX = "Opt.Xc";
inline constexpr const char* kHighG = "Opt.Gc";
inline constexpr const char* kHighE = "Opt.Ec";
// Normal modes of the anharmonic driver, n x n.
inline constexpr const char* kModes = "ZMode";
// The results of a gradient-extremal evaluation (Gradient2 writes them for
// Extremal): energy, the extremal function, gradient (n), H g (n), the
// Hessian and H H plus the derivative of H along g (packed).
inline constexpr const char* kExtremalE = "OPT.E";
inline constexpr const char* kExtremalF = "OPT.F";
inline constexpr const char* kExtremalG = "OPT.G";
inline constexpr const char* kExtremalHG = "OPT.HG";
inline constexpr const char* kExtremalH = "OPT.H";
inline constexpr const char* kExtremalHH = "OPT.HH";

// Words of kTrust.
inline constexpr int kTrustMax = 0;
inline constexpr int kTrustMin = 1;
inline constexpr int kTrustNow = 2;

// Values of kExits.
inline constexpr int kGoOn = 0;
inline constexpr int kConverged = 1;
inline constexpr int kStepLimit = 2;

}  // namespace qv::opt

// The path and chain records ("Path." family). P points of n = 3N Cartesian
// coordinates (t = n P), doubles unless marked.
//   kN0, kX0    int32; n N0: the structures of the "molecule" groups (written
//               by the input of the path structures, read by the chain and
//               path drivers, SADDLE and the transit)
//   kX, kE, kG  n P, P, n P: positions, energies, gradients of the chain
//   kXo, kGo    n P: positions and gradients of the previous chain step
//   kH          np P: packed Hessians of the points (np = n(n+1)/2, or of
//               the internal variables for PATHR)
//   kW, kV      PATHR: per point the packed inverse metric and the directions
//   kK, kNK     PATHR: int32 coordinate lists of every point and their lengths
//   kWx         n: the mass weights of the coordinates
//   kR0, kR1, kS  the transit: internal coordinates of both ends, the path
//               parameter of every point
// The spring chain (its N0 - 2 inner points, nx doubles): kInnerX its
// positions, kInnerXo and kInnerGo the previous step, kInnerD the last step.
namespace qv::path {

inline constexpr const char* kN0 = "Path.N0";
inline constexpr const char* kX0 = "Path.X0";
inline constexpr const char* kX = "Path.X";
inline constexpr const char* kE = "Path.E";
inline constexpr const char* kG = "Path.G";
inline constexpr const char* kH = "Path.H";
inline constexpr const char* kXo = "Path.Xo";
inline constexpr const char* kGo = "Path.Go";
inline constexpr const char* kW = "Path.W";
inline constexpr const char* kV = "Path.V";
inline constexpr const char* kK = "Path.K";
inline constexpr const char* kNK = "Path.NK";
inline constexpr const char* kWx = "Path.wx";
inline constexpr const char* kR0 = "Path.R0";
inline constexpr const char* kR1 = "Path.R1";
inline constexpr const char* kS = "Path.S";
inline constexpr const char* kInnerX = "Path.x";
inline constexpr const char* kInnerXo = "Path.xo";
inline constexpr const char* kInnerGo = "Path.go";
inline constexpr const char* kInnerD = "Path.d";

}  // namespace qv::path

// Work records of the numerical Hessian (NumHess): the gradient of the
// reference (n doubles) and the tables of the positive and the negative steps
// (n x n), then the same for the dipole and polarisability values (36
// doubles a step).
namespace qv::numhess {

inline constexpr const char* kG0 = "num_G0";
inline constexpr const char* kG1 = "num_G1";
inline constexpr const char* kG2 = "num_G2";
inline constexpr const char* kP0 = "num_g0";
inline constexpr const char* kP1 = "num_g1";
inline constexpr const char* kP2 = "num_g2";

}  // namespace qv::numhess

// The restraints of the energy (geometry/energy/restraints.cpp writes them;
// the scans move their targets): int32 counts L and M, the coordinate list,
// the targets (L x M), force constants, the moving parameters and the
// current values.
namespace qv::confine {

inline constexpr const char* kL = energy_rec::kConfineL;
inline constexpr const char* kM = energy_rec::kConfineM;
inline constexpr const char* kK = energy_rec::kConfineK;
inline constexpr const char* kO = energy_rec::kConfineO;
inline constexpr const char* kH = energy_rec::kConfineH;
inline constexpr const char* kP = energy_rec::kConfineP;
inline constexpr const char* kR = energy_rec::kConfineR;

}  // namespace qv::confine

// The basis-function count and the closed-shell count written by the SCF
// input (read by the path points to size their orbital records).
namespace qv::scf_input {

inline constexpr const char* kNbasis = basis_rec::kNbasis;
inline constexpr const char* kClosed = hf::kClosed;
// The SCF orbitals and energies a path point saves and restores.
inline constexpr const char* kCa = hf::kCa;
inline constexpr const char* kEa = hf::kEa;
inline constexpr const char* kCb = hf::kCb;
inline constexpr const char* kEb = hf::kEb;

}  // namespace qv::scf_input

// The density theory QM_N2 keeps between evaluations in place of orbitals,
// every process its own; its first int64 is the record's size in bytes, then
// int32 atoms (-1: no density). The QM drivers lie above this folder: the
// name is theirs (models/qm/energy/n2/records.hpp), spelt again here.
namespace qv::qm_n2_input {

inline constexpr const char* kDensity = "C";

}  // namespace qv::qm_n2_input

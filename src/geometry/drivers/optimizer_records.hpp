// Names and layouts of the optimiser records ("Opt." family). Only the
// master's record store holds them. N atoms, n = 3N Cartesian coordinates;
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

// Words of kTrust.
inline constexpr int kTrustMax = 0;
inline constexpr int kTrustMin = 1;
inline constexpr int kTrustNow = 2;

// Values of kExits.
inline constexpr int kGoOn = 0;
inline constexpr int kConverged = 1;
inline constexpr int kStepLimit = 2;

}  // namespace qv::opt

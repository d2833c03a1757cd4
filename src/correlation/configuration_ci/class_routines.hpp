// The coupling of two excitation classes added to a product vector: each
// routine walks the configuration pairs (x of X, y of Y; y dealt by y mod
// Nproc, x < y within one class), compares their o+f strings (pads take part
// like orbitals and sort last) and applies the term kernels by how many
// orbitals of each spin differ, adding H_XY T_Y to HT_X and H_YX T_X to HT_Y.
// The digits of a name: the external particles (alpha, beta) of X, then of Y.
#pragma once
#include <cstdint>

#include "correlation/configuration_ci/integral_blocks.hpp"

namespace qv {

// The blocks of one class in a product: n configurations of o+f strings K,
// w amplitudes each.
struct GciClass {
  double* HT;
  const double* T;
  const int32_t* K;
  int n;
  int64_t w;
};

#define QV_GCI_CLASS_ROUTINE(name) \
  void name(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool diagonal, int sa, int sb)
QV_GCI_CLASS_ROUTINE(gci2_H0000);
QV_GCI_CLASS_ROUTINE(gci2_H1010);
QV_GCI_CLASS_ROUTINE(gci2_H0101);
QV_GCI_CLASS_ROUTINE(gci2_H2020);
QV_GCI_CLASS_ROUTINE(gci2_H0202);
QV_GCI_CLASS_ROUTINE(gci2_H1111);
QV_GCI_CLASS_ROUTINE(gci2_H0010);
QV_GCI_CLASS_ROUTINE(gci2_H0001);
QV_GCI_CLASS_ROUTINE(gci2_H1001);
QV_GCI_CLASS_ROUTINE(gci2_H0020);
QV_GCI_CLASS_ROUTINE(gci2_H0002);
QV_GCI_CLASS_ROUTINE(gci2_H0011);
QV_GCI_CLASS_ROUTINE(gci2_H1011);
QV_GCI_CLASS_ROUTINE(gci2_H0111);
QV_GCI_CLASS_ROUTINE(gci2_H1020);
QV_GCI_CLASS_ROUTINE(gci2_H0102);
QV_GCI_CLASS_ROUTINE(gci2_H2011);
QV_GCI_CLASS_ROUTINE(gci2_H0211);
#undef QV_GCI_CLASS_ROUTINE

// Spin-orbital forms: one string of s entries per configuration.
#define QV_GSCI_CLASS_ROUTINE(name) \
  void name(const GciClass& X, const GciClass& Y, const GciBlocks& b, bool diagonal, int s)
QV_GSCI_CLASS_ROUTINE(gsci2_H0000);
QV_GSCI_CLASS_ROUTINE(gsci2_H0010);
QV_GSCI_CLASS_ROUTINE(gsci2_H1010);
QV_GSCI_CLASS_ROUTINE(gsci2_H0020);
QV_GSCI_CLASS_ROUTINE(gsci2_H1020);
QV_GSCI_CLASS_ROUTINE(gsci2_H2020);
#undef QV_GSCI_CLASS_ROUTINE

}  // namespace qv

// Bonded environments of atoms: bond radii of group "rb", the bond matrix of
// a molecule, the neighbourhood of an atom within K bonds, its layer records
// in canonical order (the environment signature) and their orders.
#pragma once
#include <cstdint>
#include <cstdio>

namespace qv {

constexpr int kEnvZ = 103;                          // atomic numbers 0..102
constexpr int kEnvPairs = kEnvZ * (kEnvZ + 1) / 2;  // packed pair radii

// Layer, atomic number, bonds to the previous, the same and the next layer.
struct EnvRecord {
  int32_t layer, z, prev, same, next;
};

// Pair radius (bohr) of the packed table, symmetric.
inline double& abt_rb(double* rb, int z1, int z2) {
  return z1 >= z2 ? rb[z1 * (z1 + 1) / 2 + z2] : rb[z2 * (z2 + 1) / 2 + z1];
}
// Reads group "rb" ("m K", "a Z r", "b Z1 Z2 r"); unset pairs take the mean
// of their element radii (0 without both). Returns the largest atomic number
// named, -1 with none, -2 without the group. Z outside 0..n-1 stops.
int abt_rab_r(FILE* in, double* ra, double* rb, int* K, int n);
// The radii that differ from their defaults.
void abt_rab_p(const double* ra, const double* rb, int n);
// bond (n x n) = 1 where the pair radius exceeds the distance.
void abt_br(int32_t* bond, const int32_t* Z, const double* xyz, const double* rb, int n);
// Size m of the neighbourhood of atom c within K bonds; with sub, the
// members' atomic numbers and their m x m bonds (c first, then by atom).
int abt_bn(int32_t* memberZ, const int32_t* Z, int32_t* sub, const int32_t* bond, int c, int n, int K);
// The m layer records and the terminator (all -1).
void abt_ca(EnvRecord* records, const int32_t* memberZ, const int32_t* sub, int m);
// Canonical order of the records, memberZ and sub permuted alike.
void abt_oa(EnvRecord* records, int32_t* memberZ, int32_t* sub, int m);
int abt_cmp(const void* a, const void* b);
// Two signatures given by the addresses of their pointers.
int abt_cmpn(const void* pa, const void* pb);
// " 8  1:1  1:1": each member with the earlier members it is bonded to.
void abt_pab(const int32_t* memberZ, const int32_t* sub, int m);

}  // namespace qv

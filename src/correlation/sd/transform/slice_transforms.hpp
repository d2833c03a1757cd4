// The later quarters of the integral transformation: each kernel replaces
// one basis-function index of every slice by orbitals first .. first+count-1
// (index x below). Collective: the master reads the orbital columns and
// broadcasts them, each process transforms the slices it owns (slice s at
// local slot s div Nproc of input and output); the slowest index is never
// transformed, so nothing else is exchanged. (pq) is a packed pair, p >= q,
// used as the full symmetric N x N matrix.
#pragma once

namespace qv {

// [(pq), r] -> [p, r, x]: out = sum_q in[(pq), r] C_q,x.
void rsd_RnmnjCmi(const char* out, const char* in, const char* orbitals, int N, int first, int count, int slices);
// [(pq), r] -> [(pq), x]: out = sum_r in[(pq), r] C_r,x.
void rsd_RnnmjCmi(const char* out, const char* in, const char* orbitals, int N, int first, int count, int slices);
// [p, r, k] -> [p, x, k], k < m: out = sum_r in[p, r, k] C_r,x.
void rsd_RnjmkCmi(const char* out, const char* in, const char* orbitals, int N, int first, int count, int m,
                  int slices);
// [(pq), k] -> [p, k, x], k < m: out = sum_q in[(pq), k] C_q,x.
void rsd_RnmikCmj(const char* out, const char* in, const char* orbitals, int N, int first, int m, int count,
                  int slices);
// [(pq), k] -> [p, x, k], k < m: out = sum_q in[(pq), k] C_q,x.
void rsd_RnmjkCmi(const char* out, const char* in, const char* orbitals, int N, int first, int count, int m,
                  int slices);
// [r, y, z] -> [x, y, z], y < m1, z < m2: out = sum_r C_r,x in[r, y, z].
void rsd_RmjklCmi(const char* out, const char* in, const char* orbitals, int N, int first, int count, int m1, int m2,
                  int slices);

}  // namespace qv

namespace qv {

// Unrestricted last quarter: as rsd_RmjklCmi; mode -1 then antisymmetrises
// every block, out[x, y, z] - out[y, x, z] (count must equal m1).
void usd_RmjklCmi(const char* out, const char* in, const char* orbitals, int N, int first, int count, int m1, int m2,
                  int slices, int mode);
// out[y, x, z] -= sum_r C_r,x in[r, y, z], y < m1, x < count, z < m2: the
// exchange part of a same-spin block subtracted in place.
void usd_RmiklCmj(const char* out, const char* in, const char* orbitals, int N, int first, int m1, int count, int m2,
                  int slices);

}  // namespace qv

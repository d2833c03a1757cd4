// Model Hessian, multipole kernels and neighbour lists: the entry points of the folder.
#pragma once
#include "geometry/model_hessian/explicit_model_hessian.hpp"     // mm_H0_n2, mm_H0nn, mm_add6c, mm_add9c, EnH0: the packed H0 model Hessian and the theory H0
#include "geometry/model_hessian/h0_kernels.hpp"                 // mm_H0p, mm_h0ij, mm_h0ijk, mm_h0ijkl, mm_h0iklj: H0 parameters and bonded kernels
#include "geometry/model_hessian/matrix_free_model_hessian.hpp"  // mm_H0x_n1, mm_H0y_n1, mm_H0x_p: H0 products and the model step over all processes
#include "geometry/model_hessian/neighbour_lists.hpp"            // Krr_n1p, Krr_n1, Krr_n2, mm0_Krr: pair lists within the sum of two radii (bohr)

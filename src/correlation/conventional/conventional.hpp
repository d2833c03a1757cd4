// Conventional correlated methods on the record store.
#pragma once

#include "correlation/conventional/first_quarter.hpp"  // RnnnoI, nnnind, nnnmat, nomat, mVCo: (mu nu|la i) slices from the stored integrals
#include "correlation/conventional/records.hpp"  // record names and the builder of sliced names
#include "correlation/conventional/second_quarter.hpp"  // RnnooI: (mu k|la i), (mu nu|k i); PnnnoI, mPCo: back onto the integral record
#include "correlation/conventional/slices.hpp"  // dealing of orbital slices over the processes

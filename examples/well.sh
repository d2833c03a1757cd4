#!/bin/sh
# An outside energy for theory SCRIPT: a harmonic well around the origin,
# E = sum over the atoms of r^2 / 2 (bohr, hartree), gradient = coordinates.
# Standard input: level, charge and multiplicity, atom count, then one line per
# atom (atomic number, x, y, z). Standard output: energy, then the gradient.
awk 'NR > 3 { e += ($2 * $2 + $3 * $3 + $4 * $4) / 2; g = g " " $2 " " $3 " " $4 }
     END { printf "%.15e\n%s\n", e, g }'

#!/usr/bin/env python3
"""Generator of Quorvel's straight-line kernels and of their reference data.

  python3 tools/gen/generate.py            write every generated file in place
  python3 tools/gen/generate.py --check    regenerate into a temporary directory
                                           and exit 1 with a diff when the
                                           committed files differ
  python3 tools/gen/generate.py --out DIR  write the tree under DIR instead

Each family is a module of qvgen with a function files() that returns
{path relative to the repository root: content}; a new family is a new
module added to FAMILIES. Standard library only; constants are computed in
exact rational arithmetic (fractions) or in decimal at high precision and
rounded once to double.
"""
import argparse
import difflib
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the tree clean of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from qvgen import (boys_reference, cartesian_rotation, cis_matrices, coupling, cubic_singles_doubles,  # noqa: E402
                   cubic_singles_terms, singles_singles_doubles_terms,
                   density_terms, doubles_fock_terms, doubles_terms, excitation_permutations, explicit_products,
                   factorised_quadruples_terms, factorised_triples, gauss_legendre, hamiltonian_overlaps,
                   hermite_coulomb, mm0_h0_library, quadratic_singles_terms, quadruples_products,
                   quadruples_terms, singles_doubles_bilinear_terms, unrestricted_singles_doubles_products,
                   doubles_products, quartic_singles_terms, density_products, singles_doubles_products,
                   response_contractions, singles_doubles_overlaps, singles_doubles_singles, singles_doubles_terms,
                   singles_products, singles_terms, singles_triples_products, solid_harmonics,
                   triples_doubles_terms, triples_energy, triples_fifth_order, triples_fock_coupling,
                   triples_matrix_products, triples_product_rows, triples_products, triples_singles_terms,
                   triples_source_terms, triples_triples_terms, uci_cc02_products, unrestricted_doubles_terms)

FAMILIES = [hermite_coulomb, boys_reference, solid_harmonics, cartesian_rotation, coupling,
            response_contractions, gauss_legendre, excitation_permutations, unrestricted_doubles_terms,
            mm0_h0_library, density_terms, singles_terms, hamiltonian_overlaps,
            triples_singles_terms, triples_doubles_terms, quadratic_singles_terms, triples_fifth_order,
            triples_source_terms, triples_triples_terms, triples_energy, triples_fock_coupling,
            triples_products, singles_triples_products, factorised_triples, factorised_quadruples_terms,
            singles_doubles_terms, doubles_terms, singles_products, doubles_fock_terms,
            singles_doubles_singles, singles_doubles_overlaps, cubic_singles_doubles, cubic_singles_terms,
            singles_singles_doubles_terms, explicit_products, quadruples_products, quadruples_terms,
            singles_doubles_bilinear_terms, unrestricted_singles_doubles_products, doubles_products,
            quartic_singles_terms, density_products, singles_doubles_products, cis_matrices,
            uci_cc02_products, triples_matrix_products, triples_product_rows]

# Directories owned entirely by the generator: a file found there that no
# family produces is stale and fails the check.
OWNED_DIRS = ["src/integrals/auxiliary/gen", "src/integrals/harmonics/gen", "tests/integrals/auxiliary/gen",
              "src/dft/xc/gen", "tests/dft/grids/gen", "src/correlation/amplitude_terms/gen",
              "src/correlation/cc02/gen"]

REPO = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def generate():
    out = {}
    for family in FAMILIES:
        for path, text in family.files().items():
            if path in out:
                raise SystemExit("generate.py: %s produced twice" % path)
            out[path] = text
    return out


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return None


def check(files):
    with tempfile.TemporaryDirectory() as tmp:
        write_tree(tmp, files)
        bad = 0
        for path in sorted(files):
            fresh = read(os.path.join(tmp, path))
            committed = read(os.path.join(REPO, path))
            if committed == fresh:
                continue
            bad += 1
            if committed is None:
                print("missing: %s" % path)
                continue
            sys.stdout.writelines(difflib.unified_diff(
                committed.splitlines(True), fresh.splitlines(True),
                "a/" + path, "b/" + path, n=2))
        for d in OWNED_DIRS:
            full = os.path.join(REPO, d)
            if not os.path.isdir(full):
                continue
            for name in sorted(os.listdir(full)):
                path = d + "/" + name
                if path not in files:
                    bad += 1
                    print("stale (no family produces it): %s" % path)
    if bad:
        print("generate.py --check: %d generated file(s) differ; run python3 tools/gen/generate.py" % bad)
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare with the committed files")
    parser.add_argument("--out", help="write under this directory instead of the repository")
    args = parser.parse_args()
    files = generate()
    if args.check:
        return check(files)
    write_tree(args.out or REPO, files)
    return 0


if __name__ == "__main__":
    sys.exit(main())

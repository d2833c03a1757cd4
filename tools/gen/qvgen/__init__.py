"""Families of generated code; see tools/gen/generate.py."""

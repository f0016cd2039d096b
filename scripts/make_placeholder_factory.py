#!/usr/bin/env python3
"""Writes the placeholder factory tables in data/factory/.

The real tables belong to the unit's firmware and are not in our hands. These
placeholders are deterministic (a fixed-seed 32-bit LCG) so that every build,
the tool and the simulated unit agree byte for byte. Point the CMake option
TEMPESTA_FACTORY_DIR at a folder with the real files to build against them.
"""
import os, sys

def lcg(seed):
    x = seed
    while True:
        x = (x * 1664525 + 1013904223) & 0xFFFFFFFF
        yield x >> 24

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "factory")
g = lcg(0x7E3A5EED)
table = [next(g) for _ in range(2048)]
with open(os.path.join(out, "simple_crypto.txt"), "w") as f:
    f.write("# PLACEHOLDER simple_crypto table: 2048 bytes in hexadecimal, 16 per line.\n")
    for i in range(0, 2048, 16):
        f.write(" ".join("%02X" % b for b in table[i:i + 16]) + "\n")

g = lcg(0x50A5E7)
with open(os.path.join(out, "password_placement.txt"), "w") as f:
    f.write("# PLACEHOLDER password placement table: 4 rows of 32 distinct positions, each 1-63.\n")
    for row in range(4):
        pos = list(range(1, 64))
        for i in range(len(pos) - 1, 0, -1):   # Fisher-Yates with the LCG
            j = next(g) % (i + 1)
            pos[i], pos[j] = pos[j], pos[i]
        f.write(" ".join(str(p) for p in pos[:32]) + "\n")

#!/usr/bin/env python3
"""Writes a demonstration firmware package for the simulated unit.

Usage: make_demo_package.py OUT.dat

Every image in it is a PLACEHOLDER: a 32-byte head the simulated unit checks
("SIMG", the version word and the image length big-endian, the tag) followed
by a deterministic pattern. Nothing here is firmware for a real unit.

The package layout is written out here on its own, not through the tool's
code, so that the tool's reader can be checked against it (tests/firmware).
Integers are little-endian:

  header   magic[8] trailerOffset:u32 packageSize:u32
  message  kind:u32 length:u32 text[length]
  entry    tag[4] dataSize:u32 dataChecksum:u32 minor:u8 major:u8 unitType:u16
           flags:u8 reserved:u8 extraLength:u8 nameLength:u8 extra name data
  trailer  magic[8] packageStart packageSize reserved[12] messageCount
           messageOffset messageLength messageChecksum fileCount fileOffset
           totalDataSize totalDataChecksum trailerChecksum (u32 each)
"""
import struct
import sys

MAGIC = b"UxR\xabteNU"
UNIT_TYPE = 4
BLOCK = 4096

# tag, file name, major, minor, size in bytes, flags
ENTRIES = [
    (b"FLdr", b"AURIN_BOOT_V0300.bin", 3, 0, 24 * 1024, 0),
    (b"Aur+", b"AURIN_APP_V0806.bin", 8, 6, 300 * 1024, 0),
    (b"DSPe", b"AURIN_DSP_V0108.bin", 1, 8, 100 * 1024, 0),
    (b"fIpS", b"AURIN_FIPS_V0804.bin", 8, 4, 40 * 1024, 0),
    (b"Tmps", b"app_v0306.bin", 3, 6, 200 * 1024, 1),
]

MESSAGES = [
    (1, b"DEMONSTRATION PACKAGE\r\n"
        b"This package holds placeholder images for the simulated unit only.\r\n"
        b"It contains no firmware for a real unit."),
    (2, b"Demonstration upgrade complete.\r\n"
        b"The simulated unit now runs the placeholder images of this demonstration package."),
]


def plain_checksum(data):
    return (-sum(data)) & 0xFFFFFFFF


def block_checksum(data):
    # Every 4096-byte block from the run's start, the last one shorter,
    # without the block's last byte.
    total = 0
    for start in range(0, len(data), BLOCK):
        block = data[start:start + BLOCK]
        total += sum(block) - block[-1]
    return (-total) & 0xFFFFFFFF


def placeholder_image(tag, major, minor, size):
    head = bytearray(32)
    head[0:4] = b"SIMG"
    head[4:8] = struct.pack(">I", (major << 16) | minor)
    head[8:12] = struct.pack(">I", size)
    head[12:16] = tag
    # A fixed-seed 32-bit LCG per tag: the same bytes on every run.
    x = struct.unpack("<I", tag)[0]
    body = bytearray(size - 32)
    for i in range(len(body)):
        x = (x * 1664525 + 1013904223) & 0xFFFFFFFF
        body[i] = x >> 24
    return bytes(head) + bytes(body)


def build(prefix=b""):
    messages = b"".join(struct.pack("<II", kind, len(text)) + text for kind, text in MESSAGES)
    files = b""
    total_size = 0
    total_checksum = 0
    for tag, name, major, minor, size, flags in ENTRIES:
        data = placeholder_image(tag, major, minor, size)
        checksum = block_checksum(data)
        files += tag + struct.pack("<IIBBHBBBB", len(data), checksum, minor, major, UNIT_TYPE,
                                   flags, 0, 0, len(name)) + name + data
        total_size += len(data)
        total_checksum = (total_checksum + checksum) & 0xFFFFFFFF

    start = len(prefix)
    message_offset = start + 16
    file_offset = message_offset + len(messages)
    trailer_offset = file_offset + len(files)
    package_size = trailer_offset + 64 - start
    trailer = MAGIC + struct.pack("<II", start, package_size) + bytes(12) + struct.pack(
        "<IIIIIIII", len(MESSAGES), message_offset, len(messages), plain_checksum(messages),
        len(ENTRIES), file_offset, total_size, total_checksum)
    trailer += struct.pack("<I", plain_checksum(trailer))
    assert len(trailer) == 64
    header = MAGIC + struct.pack("<II", trailer_offset, package_size)
    return prefix + header + messages + files + trailer


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__.split("\n\n")[1] + "\n")
        return 2
    with open(sys.argv[1], "wb") as f:
        f.write(build())
    return 0


if __name__ == "__main__":
    sys.exit(main())

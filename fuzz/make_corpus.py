#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs into fuzz/corpus/<target>/.

Every seed is small and made here: configuration files, key sequences, and
disk images of each format the readers take (a WOZ image holds a track or
two, the sector and nibble images are zero-filled to size by the target's
selector byte). Run it again after changing a target's input layout.
"""
import os
import shutil
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def write_seeds(target, seeds):
    folder = os.path.join(CORPUS, target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


# ---- Profile: <mode> <section> \n <key> \n <value> \n <file> --------------

README_INI = b"""[System]
; or lantern (SDL, white on black), glimmer (SDL, colour)
Console=quillon
CPU=cpu65c02
BIOS=tessary-iie.rom
ClockRate=Normal

[SlotCards]
Slot1=ribbon
Slot6=spindle
Slot7=cistern

[twindrive]
Drive1=tessary-demo.dsk
Drive2=
"""


def profile_seed(mode, section, key, value, file):
    return mode + section + b"\n" + key + b"\n" + value + b"\n" + file


profile_seeds = {
    "replace": profile_seed(b"=", b"System", b"Console", b"glimmer", README_INI),
    "add_to_section": profile_seed(b"=", b"twindrive", b"WriteProtect1", b"1", README_INI),
    "new_section": profile_seed(b"=", b"cistern", b"Drive1", b"tessary-demo.hdv", README_INI),
    "remove": profile_seed(b"-", b"SlotCards", b"slot6", b"", README_INI),
    "crlf_mark": profile_seed(b"=", b"system", b"CLOCKRATE", b"Double",
                              b"\xef\xbb\xbf" + README_INI.replace(b"\n", b"\r\n")),
    "no_last_ending": profile_seed(b"=", b"SlotCards", b"Slot0", b"annex", b"[SlotCards]\nSlot1=ribbon"),
    "empty_file": profile_seed(b"=", b"System", b"CPU", b"cpu6502", b""),
    "odd_lines": profile_seed(b"=", b"A b", b"k", b"x=y;z",
                              b"  [ a B ]  \n\tK = \"quoted\"  \n# hash\n;semi\n[A B]\nk='one'\n=novalue\n[broken\n"),
}

# ---- Terminal keys: two bytes choose the reads, then the bytes typed -------

ESC = b"\x1b"
key_seeds = {
    "text": b"\x01\x02Hello, world\r",
    "controls": b"\x00\x07\x01\x03\x08\x09\x0d\x7f\x1b",
    "arrows": b"\x12\x34" + ESC + b"[A" + ESC + b"[B" + ESC + b"OC" + ESC + b"OD",
    "modified": b"\x55\xaa" + ESC + b"[1;5A" + ESC + b"[24;5~" + ESC + b"[3;2~" + ESC + b"[1;3P",
    "function": b"\x00\x05" + ESC + b"OP" + ESC + b"[15~" + ESC + b"[[A" + ESC + b"[11^" + ESC + b"[13@",
    "alt": b"\x09\x09" + ESC + b"a" + ESC + ESC + b"[A" + ESC + b"\xc3\xa9" + ESC + b"\r",
    "unicode": b"\x77\x01" + "é£ÄΣ░".encode() + ESC + b"[97;5u" + ESC + b"[27;5;97~" + ESC + b"[Z",
    "keypad": b"\x10\x20" + ESC + b"Oj" + ESC + b"Oy" + ESC + b"OM" + ESC + b"OX" + ESC + b"O5A",
    "cut_off": b"\x80\x80" + ESC + b"[1;" + b"\x03" + ESC + b"[" + b"9" * 40 + b"~" + b"\xe2\x82" + b"x",
    "lone_escape": b"\xff\x00" + ESC,
}

# ---- Disk II images: a selector byte, then the file ------------------------

EXT = {".dsk": 0, ".do": 1, ".po": 2, ".nib": 3, ".woz": 4, ".2mg": 5, ".2img": 6, "none": 7}
PAD = 8
PAD_SIZE = {"35 sectors": 0, "40 sectors": 1, "35 nibbles": 2, "40 nibbles": 3, "largest": 6}
HEADER_ROOM = 0x80


def selector(ext, pad=None, header_room=False):
    s = EXT[ext]
    if pad is not None:
        s |= PAD | PAD_SIZE[pad] << 4
    if header_room:
        s |= HEADER_ROOM
    return bytes([s])


def chunk(name, data):
    return name + struct.pack("<I", len(data)) + data


def info_chunk(version, bit_timing=32):
    info = bytes([version, 1, 0, 0, 1]) + b"Tessary seed".ljust(32, b" ")
    if version >= 2:
        info += bytes([1, 1, bit_timing]) + struct.pack("<HHH", 0, 0, 1)
    return chunk(b"INFO", info.ljust(60, b"\0"))


def track_bits(length, sector):
    # Sync bytes and one address field's prologue: enough to look like a track.
    data = b"\xff" * 20 + b"\xd5\xaa\x96" + bytes([0xaa, 0xaa, 0xaa, sector]) + b"\xde\xaa\xeb"
    return (data * (length // len(data) + 1))[:length]


def woz_file(version, tracks, with_crc):
    """tracks: list of (quarter tracks, bit count)."""
    tmap = bytearray(b"\xff" * 160)
    for index, (quarters, _) in enumerate(tracks):
        for q in quarters:
            tmap[q] = index
    body = info_chunk(version) + chunk(b"TMAP", bytes(tmap))
    if version == 1:
        records = b""
        for index, (_, bits) in enumerate(tracks):
            stream = track_bits(6646, index)
            records += stream + struct.pack("<HHHBBH", (bits + 7) // 8, bits, 0xFFFF, 0xFF, 0xFF, 0)
        body += chunk(b"TRKS", records)
    else:
        # Track data starts at block 3, after the header, INFO, TMAP and the TRKS table.
        entries, blocks, block = b"", b"", 3
        for index, (_, bits) in enumerate(tracks):
            count = (bits + 4095) // 4096
            entries += struct.pack("<HHI", block, count, bits)
            blocks += track_bits(count * 512, index)
            block += count
        entries = entries.ljust(160 * 8, b"\0")
        body += chunk(b"TRKS", entries + blocks)
        assert 12 + len(body) - len(blocks) == 3 * 512
    crc = zlib.crc32(body) if with_crc else 0
    return (b"WOZ1" if version == 1 else b"WOZ2") + b"\xff\x0a\x0d\x0a" + struct.pack("<I", crc) + body


def two_mg_header(fmt, length, flags=0, blocks=0):
    return (b"2IMG" + b"TSRY" + struct.pack("<HHI", 64, 1, fmt) + struct.pack("<IIII", flags, blocks, 64, length)
            + b"\0" * 32)


def volume_directory():
    # Block 2 of a ProDOS volume: the key block of its directory.
    name = b"SEED"
    block = b"\0\0\x03\0" + bytes([0xF0 | len(name)]) + name.ljust(15, b"\0")
    block = block.ljust(0x23, b"\0") + b"\x27\x0d"
    return b"\0" * 1024 + block.ljust(512, b"\0")


disk_seeds = {
    "woz2": selector(".woz") + woz_file(2, [([0, 1], 4000), ([3, 4, 5], 8192)], with_crc=False),
    "woz2_crc_by_contents": selector("none") + woz_file(2, [([0], 4096)], with_crc=True),
    "woz1": selector(".woz") + woz_file(1, [([0, 1, 2], 50000)], with_crc=False),
    "2mg_dos": selector(".2mg", "35 sectors", True) + two_mg_header(0, 35 * 4096, flags=0x100 | 17),
    "2mg_prodos_locked": selector(".2img", "35 sectors", True) + two_mg_header(1, 35 * 4096, flags=0x80000000),
    "2mg_nibbles": selector(".2mg", "35 nibbles", True) + two_mg_header(2, 35 * 6656),
    "dsk_prodos": selector(".dsk", "35 sectors") + volume_directory(),
    "do_40_tracks": selector(".do", "40 sectors"),
    "po": selector(".po", "35 sectors"),
    "nib": selector(".nib", "40 nibbles"),
    "sectors_by_size": selector("none", "35 sectors") + volume_directory(),
}

# ---- Mass storage images: bit 0 names the file .2mg, then the file ---------

mass_seeds = {
    "2mg": b"\x01" + two_mg_header(1, 1024) + b"\0" * 1024,
    "2mg_blocks_locked": b"\x01" + two_mg_header(1, 0, flags=0x80000000, blocks=2) + b"\0" * 1024,
    "2mg_dos_order": b"\x01" + two_mg_header(0, 512) + b"\0" * 512,
    "raw": b"\x00" + b"\0" * 1024,
}

write_seeds("fuzz_profile", profile_seeds)
write_seeds("fuzz_terminal_keys", key_seeds)
write_seeds("fuzz_disk_image", disk_seeds)
write_seeds("fuzz_mass_storage_image", mass_seeds)

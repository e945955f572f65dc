#!/usr/bin/env python3
"""Lists the two-byte codes where Windows' code page 936 and GB18030 read differently.

data/IniFileFormat_posix.cpp reads the Chinese code page with the C library's GB18030 converter
and a table of its own for these codes. Run it again to check that table against a newer ICU or C
library: it compares Microsoft's table (ICU's windows-936-2000, via `uconv`) with ICU's and the C
library's GB18030 (`iconv`) over every two-byte code, and prints each code that differs with what
936, ICU's GB18030 and the C library's GB18030 read it as. (The single bytes differ too: 0x80 is
€ and 0xFF is U+F8F5 in 936, no character in GB18030; and 936 has no four-byte sequence.)
"""
import subprocess

codes = [bytes([lead, trail]) for lead in range(0x81, 0xFF)
         for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFF))]


def read(command):
    data = b"".join(code + b"\n" for code in codes)
    out = subprocess.run(command, input=data, capture_output=True, check=False).stdout
    texts = out.decode("utf-32-be").split("\n")[:-1]
    assert len(texts) == len(codes), command
    return texts


cp936 = read(["uconv", "-f", "windows-936-2000", "-t", "UTF-32BE", "--from-callback", "substitute"])
icu = read(["uconv", "-f", "gb18030", "-t", "UTF-32BE", "--from-callback", "substitute"])
libc = read(["iconv", "-c", "-f", "GB18030", "-t", "UTF-32BE"])
differ = [(c, a, b, g) for c, a, b, g in zip(codes, cp936, icu, libc) if a != b or a != g]
print(len(differ), "codes differ")
for code, a, b, g in differ:
    print(code.hex().upper(), *("+".join("U+%04X" % ord(ch) for ch in t) or "-" for t in (a, b, g)))

"""Archives for the builder's tests, written with Python's zipfile or record by record.

Usage: make_archives.py KIND OUTPUT [FOLDER]
"""
import os
import struct
import sys
import zipfile


class Unseekable:
    """A stream without tell or seek, as a pipe is: zipfile then writes data descriptors."""

    def __init__(self, f):
        self.f = f

    def write(self, b):
        return self.f.write(b)

    def flush(self):
        self.f.flush()


def walk(output, folder, stream):
    out = open(output, 'wb')
    with zipfile.ZipFile(Unseekable(out) if stream else out, 'w', zipfile.ZIP_DEFLATED) as z:
        for root, dirs, files in os.walk(folder):
            dirs.sort()
            for name in sorted(dirs) + sorted(files):
                path = os.path.join(root, name)
                z.write(path, os.path.relpath(path, folder))
    out.close()


def one_entry(output, name, method=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(output, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('fine.txt', 'fine\n')
        z.writestr(name, 'text ' * 100, compress_type=method)


def stored(output, entries):
    """Stored entries written record by record, for names that zipfile will not write."""
    body, central = b'', b''
    for name, data in entries:
        crc = zipfile.crc32(data)
        central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 20, 10, 0, 0, 0, 0x21, crc, len(data),
                               len(data), len(name), 0, 0, 0, 0, 0, len(body)) + name
        body += struct.pack('<IHHHHHIIIHH', 0x04034B50, 10, 0, 0, 0, 0x21, crc, len(data), len(data),
                            len(name), 0) + name + data
    end = struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, len(entries), len(entries), len(central), len(body), 0)
    with open(output, 'wb') as f:
        f.write(body + central + end)


def huge_entry(output):
    """One entry whose central directory claims 4 GiB through a ZIP64 extra field."""
    name = b'huge.bin'
    size = 1 << 32
    extra = struct.pack('<HHQQ', 1, 16, size, size)
    local = struct.pack('<IHHHHHIIIHH', 0x04034B50, 45, 0, 0, 0, 0x21, 0, 0xFFFFFFFF, 0xFFFFFFFF,
                        len(name), len(extra)) + name + extra
    central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 45, 45, 0, 0, 0, 0x21, 0, 0xFFFFFFFF,
                          0xFFFFFFFF, len(name), len(extra), 0, 0, 0, 0, 0) + name + extra
    end = struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, 1, 1, len(central), len(local), 0)
    with open(output, 'wb') as f:
        f.write(local + central + end)


kind, output = sys.argv[1], sys.argv[2]
if kind in ('file', 'stream'):
    walk(output, sys.argv[3], kind == 'stream')
elif kind == 'lzma':
    one_entry(output, 'packed.txt', zipfile.ZIP_LZMA)
elif kind == 'parent':
    one_entry(output, 'a/../../escape.txt')
elif kind == 'longname':
    one_entry(output, 'n' * 300)
elif kind == 'empty-name':
    stored(output, [(b'fine.txt', b'fine\n'), (b'', b'nameless\n')])
elif kind == 'huge':
    huge_entry(output)
elif kind == 'zip64-local':
    with zipfile.ZipFile(output, 'w', zipfile.ZIP_DEFLATED) as z:
        with z.open('forced.txt', 'w', force_zip64=True) as f:
            f.write(b'ZIP64 sizes in the local header only\n' * 50)
        z.writestr('plain.txt', 'plain\n')
elif kind == 'check-plain':
    # Exits non-zero when the archive still has a ZIP64 extra field or end record.
    data = open(output, 'rb').read()
    assert b'PK\x06\x06' not in data and b'PK\x06\x07' not in data, 'ZIP64 end record'
    with zipfile.ZipFile(output) as z:
        for info in z.infolist():
            extra = info.extra
            while len(extra) >= 4:
                block, size = struct.unpack('<HH', extra[:4])
                assert block != 1, 'ZIP64 extra field in ' + info.filename
                extra = extra[4 + size:]
            assert not info.flag_bits & 8, 'descriptor flag on ' + info.filename
            assert z.read(info) is not None
elif kind == 'folder-data':
    with zipfile.ZipFile(output, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('dir/', b'')  # zipfile deflates it into two bytes of data
        z.writestr('dir/a.txt', 'a\n')
else:
    sys.exit('unknown kind ' + kind)

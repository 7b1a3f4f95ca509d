"""Archives for the builder's tests, written with Python's zipfile or record by record.

Usage: make_archives.py KIND OUTPUT [FOLDER]
"""
import os
import struct
import sys
import zipfile
import zlib


class Unseekable:
    """A stream without tell or seek, as a pipe is: zipfile then writes data descriptors."""

    def __init__(self, f):
        self.f = f

    def write(self, b):
        return self.f.write(b)

    def flush(self):
        self.f.flush()


def walk(output, folder, stream, zip64=False):
    """The folder's tree; with zip64, every file's sizes in a ZIP64 extra field."""
    out = open(output, 'wb')
    with zipfile.ZipFile(Unseekable(out) if stream else out, 'w', zipfile.ZIP_DEFLATED) as z:
        for root, dirs, files in os.walk(folder):
            dirs.sort()
            for name in sorted(dirs) + sorted(files):
                path = os.path.join(root, name)
                if zip64 and os.path.isfile(path):
                    info = zipfile.ZipInfo.from_file(path, os.path.relpath(path, folder))
                    info.compress_type = zipfile.ZIP_DEFLATED
                    with open(path, 'rb') as source, z.open(info, 'w', force_zip64=True) as entry:
                        entry.write(source.read())
                else:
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


def huge_entry(output, values=2):
    """One entry whose headers claim 4 GiB through a ZIP64 extra field of that many values: two
    for its two marked sizes, fewer for a damaged field, none for the markers without a field."""
    name = b'huge.bin'
    size = 1 << 32
    extra = struct.pack('<HH', 1, 8 * values) + struct.pack('<Q', size) * values if values else b''
    local = struct.pack('<IHHHHHIIIHH', 0x04034B50, 45, 0, 0, 0, 0x21, 0, 0xFFFFFFFF, 0xFFFFFFFF,
                        len(name), len(extra)) + name + extra
    central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 45, 45, 0, 0, 0, 0x21, 0, 0xFFFFFFFF,
                          0xFFFFFFFF, len(name), len(extra), 0, 0, 0, 0, 0) + name + extra
    end = struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, 1, 1, len(central), len(local), 0)
    with open(output, 'wb') as f:
        f.write(local + central + end)


def raw_entry(name, data, method=0, packed=None, **local):
    """One entry for raw_zip: data is the file's bytes; packed what is stored (the data itself,
    or its raw DEFLATE stream when method is 8). Keyword arguments change the local header only:
    local_name, local_method, crc, csize, usize, flags, and tail (bytes put behind the data,
    counted in the central directory's compressed size)."""
    if packed is None:
        packed = data if method == 0 else deflate(data)
    return dict(name=name, data=data, method=method, packed=packed, local=local)


def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def raw_zip(entries, base=0, central=None):
    """Writes the entries record by record with every offset counted from base. central, when
    given, lists (entry index, central name) pairs for the central directory instead of one
    header per entry; an index that is a pair (entry index, offset) points that header at offset
    instead, for records that lie inside another entry's data. A name's lone surrogates
    (U+DC80 to U+DCFF) stand for bytes that are not UTF-8."""
    body, offsets = b'', []
    for e in entries:
        local, name = e['local'], e['name'].encode(errors="surrogateescape")
        stored = e['packed'] + local.get('tail', b'')
        crc = zlib.crc32(e['data'])
        e.update(crc=crc, csize=len(stored), usize=len(e['data']))
        offsets.append(base + len(body))
        body += struct.pack('<IHHHHHIIIHH', 0x04034B50, 20, local.get('flags', 0),
                            local.get('local_method', e['method']), 0, 0x5A21,
                            local.get('crc', crc), local.get('csize', len(stored)),
                            local.get('usize', len(e['data'])),
                            len(local.get('local_name', e['name']).encode(errors="surrogateescape")), 0)
        body += local.get('local_name', e['name']).encode(errors="surrogateescape") + stored
    if central is None:
        central = [(i, e['name']) for i, e in enumerate(entries)]
    directory = b''
    for index, name in central:
        index, offset = index if isinstance(index, tuple) else (index, offsets[index])
        e, name = entries[index], name.encode(errors="surrogateescape")
        directory += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 20, 20, 0, e['method'], 0,
                                 0x5A21, e['crc'], e['csize'], e['usize'], len(name), 0, 0, 0,
                                 0, 0, offset) + name
    end = struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, len(central), len(central), len(directory),
                      base + len(body), 0)
    return body + directory + end


def hidden_entry_archive(base=0):
    """setup.sh reads as "echo good" in the central directory and in unzip; behind the end of its
    DEFLATE stream, inside its compressed size, lies a second local header for setup.sh that
    says "echo EVIL"."""
    evil = raw_zip([raw_entry('setup.sh', b'echo EVIL\n')])
    evil = evil[:evil.index(b'PK\x01\x02')]
    return raw_zip([raw_entry('setup.sh', b'echo good\n', 8, tail=evil)], base)


def nested_entry_archive():
    """The stored data of outer.bin is a whole local record of inner.txt, which the central
    directory lists as an entry of its own."""
    inner = raw_entry('inner.txt', b'inside\n')
    record = raw_zip([inner])
    record = record[:record.index(b'PK\x01\x02')]
    outer = raw_entry('outer.bin', record)
    entries = [outer, inner]
    return raw_zip(entries, central=[(0, 'outer.bin'), ((1, 30 + len('outer.bin')), 'inner.txt')])


def wrong_central_size():
    """The end record gives the central directory 10 bytes more than it has."""
    archive = bytearray(raw_zip([raw_entry('a.txt', b'a\n')]))
    end = archive.rindex(b'PK\x05\x06')
    size, = struct.unpack_from('<I', archive, end + 12)
    struct.pack_into('<I', archive, end + 12, size + 10)
    return bytes(archive)


def recount(archive, entries):
    """The archive with its end record counting entries, however many its directory holds."""
    archive = bytearray(archive)
    end = archive.rindex(b'PK\x05\x06')
    struct.pack_into('<HH', archive, end + 8, entries, entries)
    return bytes(archive)


def zip64_locator(archive, disks):
    """The archive with a ZIP64 end record and a locator that gives the number of disks, put in
    front of its end record."""
    end = archive.rindex(b'PK\x05\x06')
    entries, size, offset = struct.unpack_from('<HII', archive, end + 10)
    record = struct.pack('<IQHHIIQQQQ', 0x06064B50, 44, 45, 45, 0, 0, entries, entries, size,
                         offset)
    locator = struct.pack('<IIQI', 0x07064B50, 0, end, disks)
    return archive[:end] + record + locator + archive[end:]


def utf8_marked(archive):
    """The archive with every local and central header marked as holding a UTF-8 name."""
    archive = bytearray(archive)
    for signature, at in ((b'PK\x03\x04', 6), (b'PK\x01\x02', 8)):
        found = archive.find(signature)
        while found >= 0:
            archive[found + at + 1] |= 0x08  # bit 11 of the flags
            found = archive.find(signature, found + 4)
    return bytes(archive)


def signed_directory(archive):
    """The archive with an empty digital signature record (APPNOTE 4.3.13) closing its central
    directory, counted in the directory's size."""
    end = archive.rindex(b'PK\x05\x06')
    archive = bytearray(archive[:end] + b'PK\x05\x05' + struct.pack('<H', 0) + archive[end:])
    end += 6
    size, = struct.unpack_from('<I', archive, end + 12)
    struct.pack_into('<I', archive, end + 12, size + 6)
    return bytes(archive)


def three_entries():
    return raw_zip([raw_entry(name, name.encode() + b'\n') for name in ('a.txt', 'b.txt', 'c.txt')])


def seal(program, archive_at, output):
    """A self-extracting file made without the builder: the program, then the archive that
    archive_at(base) writes with its offsets counted from the start of the file, then the
    record's fields and its CRC-32."""
    image = bytearray(open(program, 'rb').read())
    record = image.index(b'kfr\x01sfx\x02')
    archive = archive_at(len(image))
    end = len(image) + archive.rindex(b'PK\x05\x06')
    struct.pack_into('<IIIH', image, record + 12, len(image), 0, end, 0)
    struct.pack_into('<I', image, record + 8, zlib.crc32(bytes(image)))
    with open(output, 'wb') as f:
        f.write(bytes(image) + archive)
    os.chmod(output, 0o755)


def local_records(path):
    """(name, extra) of every local header, found through the central directory."""
    data = open(path, 'rb').read()
    with zipfile.ZipFile(path) as z:
        for info in z.infolist():
            at = info.header_offset
            name_length, extra_length = struct.unpack_from('<HH', data, at + 26)
            start = at + 30 + name_length
            yield info.filename, data[start:start + extra_length]


def extra_blocks(extra):
    while len(extra) >= 4:
        block, size = struct.unpack_from('<HH', extra)
        yield block, extra[4:4 + size]
        extra = extra[4 + size:]


def local_modes(path):
    """Prints "NAME MODE" (octal) for each local header whose ASi Unix field is sound."""
    for name, extra in local_records(path):
        for block, data in extra_blocks(extra):
            crc, mode = struct.unpack_from('<IH', data)
            if block == 0x756e and len(data) == 14 and crc == zlib.crc32(data[4:]):
                print(name, oct(mode))


def check_dates(path, epoch):
    """Exits non-zero when a DOS date (read as UTC) or an extended timestamp lies past epoch."""
    import calendar
    with zipfile.ZipFile(path) as z:
        for info in z.infolist():
            when = calendar.timegm(info.date_time + (0, 0, 0))
            assert when <= epoch, (info.filename, info.date_time)
    for name, extra in local_records(path):
        for block, data in extra_blocks(extra):
            if block == 0x5455:
                for at in range(1, len(data) - 3, 4):
                    assert struct.unpack_from('<I', data, at)[0] <= epoch, name


def write(output, data):
    with open(output, 'wb') as f:
        f.write(data)


# Archives that the program's walk would read otherwise than the central directory says, or
# whose names it cannot make: each holds the one fault its name says.
RAW = {
    'hidden': lambda: hidden_entry_archive(),
    'shared-header': lambda: raw_zip([raw_entry('a.txt', b'x' * 1000)],
                                     central=[(0, 'a.txt')] * 300),
    'nested': lambda: nested_entry_archive(),
    'disagree-name': lambda: raw_zip([raw_entry('good.sh', b'echo\n', local_name='evil.sh')]),
    'disagree-crc': lambda: raw_zip([raw_entry('a.txt', b'a\n', crc=1)]),
    'disagree-size': lambda: raw_zip([raw_entry('a.txt', b'a' * 100, 8, usize=5)]),
    'disagree-method': lambda: raw_zip([raw_entry('a.txt', b'a\n', local_method=8)]),
    'descriptor-missing': lambda: raw_zip([raw_entry('a.txt', b'a\n', flags=8, crc=0)]),
    'file-and-folder': lambda: raw_zip([raw_entry('lnk', b'file\n'), raw_entry('lnk/x', b'x\n')]),
    'file-beside-folder': lambda: raw_zip([raw_entry('a/b', b'file\n'), raw_entry('a/b/', b'')]),
    'dot': lambda: raw_zip([raw_entry('fine.txt', b'fine\n'), raw_entry('.', b'dot\n')]),
    'same-file': lambda: raw_zip([raw_entry('x', b'1\n'), raw_entry('./x', b'2\n')]),
    'bad-crc': lambda: raw_zip([raw_entry('a.txt', b'hello\n', packed=b'hellx\n')]),
    'bad-deflate': lambda: raw_zip([raw_entry('a.txt', b'hello\n', 8, packed=b'\xff\xff\xff\xff')]),
    'wrong-central-size': lambda: wrong_central_size(),
    'false-utf8-mark': lambda: utf8_marked(raw_zip([raw_entry('caf\udce9', b'x\n')])),
    'nul-name': lambda: raw_zip([raw_entry('test.txt\0.exe', b'x\n')]),
    'count-fewer': lambda: recount(three_entries(), 2),
    'count-more': lambda: recount(three_entries(), 4),
    'signed-directory': lambda: signed_directory(three_entries()),
    'signed-count-fewer': lambda: recount(signed_directory(three_entries()), 2),
    'zip64-zero-disks': lambda: zip64_locator(three_entries(), 0),
    'folder-holds': lambda: raw_zip([raw_entry('dir/', b'', 8, packed=deflate(b'hello'))]),
}

kind, output = sys.argv[1], sys.argv[2]
if kind in RAW:
    write(output, RAW[kind]())
elif kind == 'local-modes':
    local_modes(output)
elif kind == 'check-dates':
    check_dates(output, int(sys.argv[3]))
elif kind == 'no-modes':
    # Made by MS-DOS: no Unix mode anywhere.
    write(output, raw_zip([raw_entry('install.sh', b'echo installed\n')]))
elif kind == 'hidden-sfx':
    seal(sys.argv[3], hidden_entry_archive, output)
elif kind in ('file', 'stream'):
    walk(output, sys.argv[3], kind == 'stream')
elif kind == 'zip64-file':
    walk(output, sys.argv[3], False, zip64=True)
elif kind == 'lzma':
    one_entry(output, 'packed.txt', zipfile.ZIP_LZMA)
elif kind == 'parent':
    one_entry(output, 'a/../../escape.txt')
elif kind == 'longpath':
    one_entry(output, '/'.join(['p' * 249] * 20))
elif kind == 'longpath-fits':
    one_entry(output, '/'.join(['p' * 249] * 16))
elif kind == 'longname':
    one_entry(output, 'n' * 300)
elif kind == 'empty-name':
    stored(output, [(b'fine.txt', b'fine\n'), (b'', b'nameless\n')])
elif kind == 'huge':
    huge_entry(output)
elif kind == 'zip64-marker-only':
    huge_entry(output, values=0)
elif kind == 'zip64-short-field':
    huge_entry(output, values=1)
elif kind == 'zip64-local':
    with zipfile.ZipFile(output, 'w', zipfile.ZIP_DEFLATED) as z:
        with z.open('forced.txt', 'w', force_zip64=True) as f:
            f.write(b'ZIP64 sizes in the local header only\n' * 50)
        z.writestr('plain.txt', 'plain\n')
elif kind == 'check-plain':
    # Exits non-zero when the archive still has a ZIP64 extra field or end record. Only the
    # central directory and what follows it are looked at: the program in front of the archive
    # knows the records' signatures.
    data = open(output, 'rb').read()
    with zipfile.ZipFile(output) as z:
        records = data[z.start_dir:]
        assert b'PK\x06\x06' not in records and b'PK\x06\x07' not in records, 'ZIP64 end record'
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

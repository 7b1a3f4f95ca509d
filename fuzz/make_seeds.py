#!/usr/bin/env python3
"""Seed corpora for the fuzz targets, one folder a target, one input a file.

Usage: make_seeds.py OUTPUT [--builder TARVEL_SFX_MAKE]

  OUTPUT/inflate   raw DEFLATE streams: zlib's at every level and strategy, and the entries'
  OUTPUT/walk      ZIP archives: made by zip, bsdtar, 7z (each where installed) and Python's
                   zipfile from a small tree of files, and hostile archives written record by
                   record here, one fault each
  OUTPUT/template  dialog templates: the main dialog's, and variants of every field's form
  OUTPUT/sfx       self-extracting files: made by the builder (when given), and every archive
                   above laid out as the builder lays it out, with a configuration block
  OUTPUT/x11       what an X server sends the desktop window: recorded from Xvfb while the
                   program (beside the builder) opens its dialog and takes a few keys and clicks,
                   where Xvfb and xdotool are installed

and beside each folder TARGET.max_len, the largest input that the target is to be run with.

The program in front of a self-extracting file is replaced by a few bytes that hold the record:
the fuzz target is the program, so only the record, the configuration block and the archive
count, and a small input leaves the fuzzer its mutations for them.
"""
import io
import os
import random
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
import zlib

MARKER = b'kfr\x01sfx\x02'
LOCAL, CENTRAL, END, DESCRIPTOR = b'PK\x03\x04', b'PK\x01\x02', b'PK\x05\x06', b'PK\x07\x08'
UNIX_EXTRA = 0x756E  # the "ASi Unix" extra field
DOS_TIME, DOS_DATE = 0x5A21, 0x5A21


# --- DEFLATE -------------------------------------------------------------------------------------

def deflate(data, level=9, strategy=zlib.Z_DEFAULT_STRATEGY, flush_every=0):
    packer = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
    if not flush_every:
        return packer.compress(data) + packer.flush()
    out = b''
    for at in range(0, len(data), flush_every):
        out += packer.compress(data[at:at + flush_every]) + packer.flush(zlib.Z_FULL_FLUSH)
    return out + packer.flush()


class BitWriter:
    """DEFLATE's bit order: fields from their lowest bit, Huffman codes from their highest."""

    def __init__(self):
        self.bits = []

    def field(self, value, count):
        self.bits += [(value >> i) & 1 for i in range(count)]
        return self

    def code(self, value, count):
        self.bits += [(value >> i) & 1 for i in reversed(range(count))]
        return self

    def fixed_literal(self, byte):  # 0-143: 8 bits from 0x30
        return self.code(0x30 + byte, 8)

    def fixed_length(self, symbol):  # 256-279: 7 bits from 0
        return self.code(symbol - 256, 7)

    def fixed_distance(self, symbol):
        return self.code(symbol, 5)

    def bytes(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(sum(bit << i for i, bit in enumerate(bits[at:at + 8]))
                     for at in range(0, len(bits), 8))


def reach_before_start():
    """BFINAL 1, BTYPE fixed: one literal, then a copy of length 3 at distance 4, before the
    stream's first byte, then the end of the block."""
    return (BitWriter().field(1, 1).field(1, 2).fixed_literal(ord('a'))
            .fixed_length(257).fixed_distance(3).fixed_length(256).bytes())


def stored_blocks(data, piece=100):
    """Stored blocks of piece bytes each, the last one final."""
    out = b''
    for at in range(0, max(len(data), 1), piece):
        chunk = data[at:at + piece]
        final = at + piece >= len(data)
        out += bytes([final]) + struct.pack('<HH', len(chunk), len(chunk) ^ 0xFFFF) + chunk
    return out


# --- ZIP records ---------------------------------------------------------------------------------

def unix_extra(mode, uid=0, gid=0, link=b'', crc=None):
    """The ASi Unix extra field: header id and TSize, then CRC-32 of the rest, mode, SizDev,
    UID, GID and the link name."""
    rest = struct.pack('<HIHH', mode, 0, uid, gid) + link
    if crc is None:
        crc = zlib.crc32(rest)
    body = struct.pack('<I', crc) + rest
    return struct.pack('<HH', UNIX_EXTRA, len(body)) + body


class Entry:
    """One local record and its central header. data is what the file holds; packed what is
    stored (the data, or its DEFLATE stream). The local header's fields may be set apart from
    the truth: crc, csize, usize, local_method, local_name, flags; tail is put behind the data
    and counted in the stored size; descriptor writes a data descriptor behind it."""

    def __init__(self, name, data=b'', method=8, packed=None, extra=b'', tail=b'',
                 descriptor=False, **local):
        self.name = name.encode() if isinstance(name, str) else name
        self.data, self.method, self.extra = data, method, extra
        if packed is None:
            packed = deflate(data) if method == 8 else data
        self.stored = packed + tail
        self.crc = zlib.crc32(data)
        self.descriptor = descriptor
        self.local = local

    def local_record(self):
        flags = self.local.get('flags', 8 if self.descriptor else 0)
        name = self.local.get('local_name', self.name)
        method = self.local.get('local_method', self.method)
        header = LOCAL + struct.pack(
            '<HHHHHIIIHH', 20, flags, method, DOS_TIME, DOS_DATE, self.local.get('crc', self.crc),
            self.local.get('csize', len(self.stored)), self.local.get('usize', len(self.data)),
            len(name), len(self.extra))
        record = header + name + self.extra + self.stored
        if self.descriptor:
            record += DESCRIPTOR + struct.pack('<III', self.crc, len(self.stored), len(self.data))
        return record

    def central_record(self, offset):
        return CENTRAL + struct.pack(
            '<HHHHHHIIIHHHHHII', 0x031E, 20, 0, self.method, DOS_TIME, DOS_DATE, self.crc,
            len(self.stored), len(self.data), len(self.name), 0, 0, 0, 0, 0o100644 << 16,
            offset) + self.name


def archive(entries, central=None, comment=b''):
    """The records in file order, offsets from the archive's first byte. central lists the
    indices of the entries that the central directory names, in its order (default: each once)."""
    body, offsets = b'', []
    for entry in entries:
        offsets.append(len(body))
        body += entry.local_record()
    if central is None:
        central = range(len(entries))
    directory = b''.join(entries[i].central_record(offsets[i]) for i in central)
    end = END + struct.pack('<HHHHIIH', 0, 0, len(central), len(central), len(directory),
                            len(body), len(comment)) + comment
    return body + directory + end


def local_records(entries):
    """The local records alone, as they lie inside another entry's data."""
    return b''.join(entry.local_record() for entry in entries)


# --- Hostile archives, one fault each ------------------------------------------------------------

def hostile_archives():
    good, evil = b'echo good\n', b'echo EVIL\n'
    text = b'the quick brown fox jumps over the lazy dog\n' * 20
    hidden = local_records([Entry('setup.sh', evil)])
    yield 'data-behind-the-stream', archive([Entry('setup.sh', good, tail=hidden)])
    yield 'data-behind-a-stored-entry', archive([Entry('setup.sh', good, 0, tail=hidden)])
    yield 'folder-with-data', archive(
        [Entry('docs/', b'', 0, tail=local_records([Entry('planted.txt', evil)])),
         Entry('docs/readme.txt', text)])
    yield 'folder-with-deflated-data', archive([Entry('dir/', b'', 8, packed=deflate(b'hello'))])
    yield 'entries-share-a-header', archive([Entry('a.txt', b'x' * 1000)], central=[0] * 20)
    inner = Entry('inner.txt', b'inside\n', 0)
    yield 'entry-inside-another', archive([Entry('outer.bin', inner.local_record(), 0), inner])
    yield 'local-and-central-disagree', archive([Entry('good.sh', good, local_name=b'evil.sh')])
    for label, name in [('parent', '../escape.txt'), ('parent-deep', 'a/../../escape.txt'),
                        ('parent-backslash', '..\\escape.txt'),
                        ('parent-in-folder', 'docs/../../../escape.txt'),
                        ('parent-last', 'docs/..'), ('absolute', '/tmp/absolute.txt'),
                        ('dot', '.'), ('dot-dot', '..'), ('three-dots', '...'),
                        ('dot-inside', 'a/./b.txt'), ('doubled-separator', 'a//b.txt'),
                        ('long-name', 'n' * 300), ('empty-name', '')]:
        yield 'name-' + label, archive([Entry('fine.txt', b'fine\n'), Entry(name, text)])
    # The traps that the fuzz targets plant in the Unzip To folder, each at the place of a name.
    for label, name in [('through-folder-link', 'dir-link/x.txt'),
                        ('onto-file-link', 'file-link'), ('onto-dangling-link', 'dangling'),
                        ('onto-hard-link', 'hard'), ('onto-fifo', 'fifo'),
                        ('through-inner-link', 'docs/inner/x.txt'),
                        ('onto-folder-link', 'dir-link'), ('below-fifo', 'fifo/x.txt')]:
        yield 'trap-' + label, archive([Entry(name, evil)])
    yield 'file-then-folder', archive([Entry('lnk', b'file\n'), Entry('lnk/x', b'x\n')])
    yield 'file-beside-folder', archive([Entry('a/b', b'file\n'), Entry('a/b/', b'', 0)])
    yield 'same-file-twice', archive([Entry('x', b'1\n'), Entry('./x', b'2\n')])
    yield 'stored-size-short', archive([Entry('a.txt', text, 0, csize=10)])
    yield 'stored-size-long', archive([Entry('a.txt', text, 0, csize=len(text) + 40)])
    yield 'stored-sizes-differ', archive([Entry('a.txt', text, 0, usize=5)])
    yield 'deflated-output-past-declared-size', archive([Entry('a.txt', text * 20, usize=100)])
    yield 'deflated-bomb', archive([Entry('zeros.bin', bytes(2 << 20), usize=2 << 20)])
    yield 'back-reference-before-the-stream', archive(
        [Entry('fine.txt', text), Entry('a.txt', b'aaaa', packed=reach_before_start())])
    yield 'bad-crc', archive([Entry('a.txt', b'hello\n', 0, packed=b'hellx\n')])
    yield 'bad-deflate', archive([Entry('a.txt', b'hello\n', packed=b'\xff\xff\xff\xff')])
    yield 'stored-blocks', archive([Entry('a.txt', text, packed=stored_blocks(text))])
    yield 'method-unknown', archive([Entry('a.txt', text, 0, local_method=12)])
    yield 'descriptor', archive([Entry('a.txt', text, descriptor=True)])
    yield 'descriptor-sizes-only-there', archive(
        [Entry('a.txt', text, descriptor=True, crc=0, csize=0, usize=0)])
    yield 'descriptor-without-flag', archive([Entry('a.txt', text)]).replace(
        CENTRAL, DESCRIPTOR + bytes(12) + CENTRAL, 1)
    for label, extra in [('setuid', unix_extra(0o104755)), ('no-access', unix_extra(0o100000)),
                         ('link-type', unix_extra(0o120777, link=b'/etc/passwd')),
                         ('folder-type', unix_extra(0o040755)),
                         ('bad-crc', unix_extra(0o100755, crc=0)),
                         ('cut-short', unix_extra(0o100755)[:9])]:
        yield 'unix-mode-' + label, archive([Entry('script.sh', good, extra=extra)])
    yield 'many-entries', archive([Entry('f%03d' % i, b'%d\n' % i, 0) for i in range(150)])
    yield 'only-an-end-record', archive([])
    yield 'end-record-comment', archive([Entry('a.txt', text)], comment=b'a comment\n')
    yield 'unknown-record', archive([Entry('a.txt', text)]).replace(CENTRAL, b'PK\x09\x09', 1)
    yield 'cut-inside-an-entry', archive([Entry('a.txt', text)])[:60]


# --- Archives of real tools ----------------------------------------------------------------------

def make_tree(folder):
    rng = random.Random(14)
    files = {
        'readme.txt': b'Read me first.\n' * 40,
        'setup.sh': b'echo installed\n',
        'empty.txt': b'',
        'data.bin': bytes(rng.randrange(256) for _ in range(1500)),
        'docs/notes.txt': b'notes\n' * 30,
        'docs/deep/er/x.txt': b'deep\n',
    }
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)
    os.makedirs(os.path.join(folder, 'empty-folder'))
    os.symlink('readme.txt', os.path.join(folder, 'link-to-readme'))
    return files


def run(command, folder):
    """The tool's output archive, or None when the tool is not installed or fails."""
    if shutil.which(command[0]) is None:
        return None
    done = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return done if done.returncode == 0 else None


def tool_archives(tree):
    names = ['readme.txt', 'setup.sh', 'empty.txt', 'data.bin', 'docs', 'empty-folder']
    made = {
        'zip': ['zip', '-qr', '-9', '{out}'] + names,
        'zip-stored': ['zip', '-qr', '-0', '{out}'] + names,
        'zip-symlink': ['zip', '-qry', '{out}', 'link-to-readme', 'readme.txt'],
        'bsdtar': ['bsdtar', '-a', '-cf', '{out}'] + names,
        '7z': ['7z', 'a', '-tzip', '-bd', '{out}'] + names,
    }
    for label, command in made.items():
        out = os.path.join(tree, '..', label + '.zip')
        if run([part.replace('{out}', out) for part in command], tree):
            with open(out, 'rb') as f:
                yield label, f.read()
    # ZIP64 extra fields in every header and the ZIP64 end records.
    forced = os.path.join(tree, '..', 'zip64.zip')
    if run(['zip', '-qr', '-fz', forced, 'readme.txt', 'docs'], tree):
        with open(forced, 'rb') as f:
            yield 'zip64', f.read()
    # zip writing to a pipe cannot seek back: data descriptors follow the data.
    piped = run(['zip', '-q', '-', 'readme.txt', 'docs/notes.txt'], tree)
    if piped:
        yield 'zip-piped', piped.stdout
    for label, method in [('python-deflated', zipfile.ZIP_DEFLATED),
                          ('python-stored', zipfile.ZIP_STORED)]:
        out = os.path.join(tree, '..', label + '.zip')
        with zipfile.ZipFile(out, 'w', method) as z:
            z.writestr('folder/', b'')
            for name in ['readme.txt', 'setup.sh', 'empty.txt', 'docs/notes.txt']:
                z.write(os.path.join(tree, name), name)
            z.comment = b'made by zipfile'
        with open(out, 'rb') as f:
            yield label, f.read()


# --- Self-extracting files -----------------------------------------------------------------------

def config_block(folder=b'', command=b'', reserved=b'', message=b'', level=9):
    return deflate(b'\0'.join([folder, command, reserved, message]) + b'\0', level)


CONFIGS = {
    'no-config': None,
    'empty-config': config_block(),
    'folder-command-message': config_block(b'/tmp/proposed', b'sh setup.sh', b'', b'Hello.'),
    'long-command': config_block(b'', b'sh setup.sh --with-a-long-option', b'', b''),
    'message-at-limit': config_block(message=b'm' * 513),
    'message-past-limit': config_block(message=b'm' * 514),
    'stored-config': config_block(b'~/unpacked', b'', b'reserved', b'', level=0),
    'three-strings': deflate(b'a\0b\0c\0'),
}
REFUSED_CONFIGS = {'message-past-limit', 'three-strings'}


def lay_out(config, zip_bytes, end_record=True, use_3d=0, gap=b'\0' * 6):
    """A self-extracting file: a stand-in program holding the record, the gap, the
    configuration block and the archive, sealed with the CRC-32 of everything in front of it."""
    program = b'MZ' + bytes(30)
    record_at = len(program)
    config_at = record_at + 26 + len(gap)
    zip_start = config_at + len(config or b'')
    end_at = zip_start + zip_bytes.rfind(END) if end_record and END in zip_bytes else 0
    record = MARKER + struct.pack('<IIIIH', 0, zip_start, config_at if config else 0, end_at,
                                  use_3d)
    front = bytearray(program + record + gap + (config or b''))
    struct.pack_into('<I', front, record_at + 8, zlib.crc32(bytes(front)))
    return bytes(front) + zip_bytes


def relaid(built):
    """A file that the builder made, laid out again with the stand-in program: the same
    record fields, configuration block and archive."""
    at = built.index(MARKER)
    _, zip_start, config_at, end_at, use_3d = struct.unpack_from('<IIIIH', built, at + 8)
    config = built[config_at:zip_start] if config_at else None
    return lay_out(config, built[zip_start:], end_at != 0, use_3d)


def built_files(builder, tree, zips):
    options = {
        'plain': [],
        'folder-command-message': ['--folder', '/tmp/proposed', '--command', 'sh setup.sh',
                                   '--message', 'Insert the next disk.'],
        '3d-no-end-check': ['-3', '--no-end-check'],
    }
    for label, extra in options.items():
        out = os.path.join(tree, '..', label + '.sfx')
        if run([builder, '-q'] + extra + [out, 'readme.txt', 'setup.sh', 'docs', 'empty.txt'],
               tree):
            with open(out, 'rb') as f:
                yield 'built-' + label, relaid(f.read())
    if 'zip' in zips:
        source = os.path.join(tree, '..', 'from-zip.zip')
        with open(source, 'wb') as f:
            f.write(zips['zip'])
        out = os.path.join(tree, '..', 'from-zip.sfx')
        if run([builder, '-q', out, source], tree):
            with open(out, 'rb') as f:
                yield 'built-from-zip', relaid(f.read())


# --- Dialog templates ----------------------------------------------------------------------------

class Template:
    """A Windows 3.x dialog template, field by field."""

    def __init__(self, style, caption=b'', font=(8, b'MS Sans Serif'), menu=b'\0',
                 window_class=b'\0', rect=(94, 23, 230, 114)):
        self.items = []
        self.header = struct.pack('<I', style)
        self.rest = struct.pack('<hhhh', *rect) + menu + window_class + caption + b'\0'
        if font is not None:
            self.rest += struct.pack('<h', font[0]) + font[1] + b'\0'

    def item(self, control_id, class_code, style, rect, text, creation=b''):
        text = text if text.startswith(b'\xff') else text + b'\0'
        self.items.append(struct.pack('<hhhhhI', *rect, control_id, style) +
                          bytes([class_code]) + text + bytes([len(creation)]) + creation)
        return self

    def bytes(self, count=None):
        count = len(self.items) if count is None else count
        return self.header + bytes([count]) + self.rest + b''.join(self.items)


BUTTON, EDIT, STATIC = 0x80, 0x81, 0x82


def main_dialog():
    t = Template(0x90C800C4)
    for control in [(101, STATIC, 0x50020000, (6, 6, 162, 19), b''),
                    (105, STATIC, 0x50020000, (6, 27, 74, 8), b'Unzip To &Directory: '),
                    (106, EDIT, 0x50810080, (6, 39, 162, 12), b''),
                    (102, BUTTON, 0x50010003, (6, 56, 161, 10),
                     b'&Overwrite Files Without Prompting'),
                    (111, BUTTON, 0x50010003, (6, 70, 166, 10), b''),
                    (1, BUTTON, 0x50010001, (174, 6, 50, 14), b'&Unzip'),
                    (113, BUTTON, 0x50010000, (174, 24, 50, 14), b'Run &Tarvel'),
                    (2, BUTTON, 0x50010000, (174, 42, 50, 14), b'&Close'),
                    (104, BUTTON, 0x50010000, (174, 78, 50, 14), b'&Help'),
                    (112, BUTTON, 0x50010000, (174, 60, 50, 14), b'&About'),
                    (103, STATIC, 0x50020000, (17, 82, 153, 8), b''),
                    (109, STATIC, 0x50020001, (0, 100, 230, 8), b'')]:
        t.item(*control)
    return t


def templates():
    full = main_dialog().bytes()
    yield 'main-dialog', full
    yield 'main-dialog-count-past-items', main_dialog().bytes(count=13)
    yield 'main-dialog-cut', full[:200]
    yield 'no-font', (Template(0x90C800C0, b'Caption', font=None)
                      .item(1, BUTTON, 0x50010001, (4, 4, 40, 14), b'&OK').bytes())
    yield 'menu-and-class-ordinals', (Template(0x90C800C4, b'x', menu=b'\xff\x01\x00',
                                               window_class=b'\xff\x02\x00')
                                      .item(1, BUTTON, 0, (0, 0, 1, 1), b'a').bytes())
    yield 'menu-and-class-names', (Template(0x90C800C4, b'x', menu=b'MENU\0',
                                            window_class=b'CLASS\0')
                                   .item(1, STATIC, 0, (0, 0, 1, 1), b'a').bytes())
    yield 'ordinal-text-and-creation-data', (Template(0x90C800C4)
                                             .item(7, STATIC, 0x50000003, (1, 2, 3, 4),
                                                   b'\xff\x05\x00', creation=b'abc').bytes())
    yield 'unknown-class', Template(0x90C800C4).item(1, 0x83, 0, (0, 0, 9, 9), b'?').bytes()
    yield 'negative-rectangles', (Template(0x90C800C4, rect=(-5, -5, -230, 0x7FFF))
                                  .item(-1, EDIT, 0xFFFFFFFF, (-1, -1, -1, -1), b'').bytes())
    yield 'empty', b''


# --- Writing the corpora -------------------------------------------------------------------------

def inflate_streams(zips):
    text = open(__file__, 'rb').read()[:6000]
    rng = random.Random(1951)
    noise = bytes(rng.randrange(256) for _ in range(3000))
    samples = {'text': text, 'noise': noise, 'zeros': bytes(5000), 'short': b'abc',
               'empty': b'', 'runs': b''.join(bytes([i]) * (i % 40) for i in range(256))}
    strategies = {'default': zlib.Z_DEFAULT_STRATEGY, 'fixed': zlib.Z_FIXED,
                  'huffman': zlib.Z_HUFFMAN_ONLY, 'rle': zlib.Z_RLE,
                  'filtered': zlib.Z_FILTERED}
    for name, data in samples.items():
        for level in (0, 1, 6, 9):
            yield '%s-level%d' % (name, level), deflate(data, level)
        for label, strategy in strategies.items():
            yield '%s-%s' % (name, label), deflate(data, 6, strategy)
        yield name + '-flushed', deflate(data, 6, flush_every=700)
    yield 'stored-blocks', stored_blocks(text[:1000])
    yield 'reach-before-start', reach_before_start()
    # The entries' own streams, as the tools packed them.
    for label, data in zips.items():
        try:
            with zipfile.ZipFile(io.BytesIO(data)) as z:
                for index, info in enumerate(z.infolist()):
                    if info.compress_type != zipfile.ZIP_DEFLATED:
                        continue
                    start = info.header_offset
                    name_length, extra_length = struct.unpack_from('<HH', data, start + 26)
                    at = start + 30 + name_length + extra_length
                    yield '%s-%d' % (label, index), data[at:at + info.compress_size]
        except zipfile.BadZipFile:
            pass


# --- The X server's side ---------------------------------------------------------------------------

class Recorder:
    """A local socket in front of an X server's: it passes everything on both ways and keeps
    what the server sends."""

    def __init__(self, folder, server_socket):
        self.path = os.path.join(folder, 'recorder')
        self.server_socket = server_socket
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        self.listener.listen(1)
        self.received = bytearray()
        self.thread = threading.Thread(target=self.relay, daemon=True)
        self.thread.start()

    def relay(self):
        client, _ = self.listener.accept()
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.connect(self.server_socket)
        ends = {client: server, server: client}
        while True:
            ready, _, _ = select.select(list(ends), [], [], 30)
            if not ready:
                return
            for end in ready:
                data = end.recv(65536)
                if not data:
                    return
                if end is server:
                    self.received += data
                ends[end].sendall(data)


def start_xvfb(dpi):
    """Xvfb on a display number of its own choosing; (process, number) or None."""
    read, write = os.pipe()
    process = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '1024x768x24',
                                '-dpi', str(dpi), '-nolisten', 'tcp', '-noreset'],
                               pass_fds=[write],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b''
    while not number.endswith(b'\n'):
        ready, _, _ = select.select([read], [], [], 20)
        chunk = os.read(read, 16) if ready else b''
        if not chunk:
            break
        number += chunk
    os.close(read)
    if not number.strip().isdigit():
        process.kill()
        return None
    return process, int(number)


def recorded_session(program, folder, dpi, resources):
    """What Xvfb sent the program from its setup on, while the program opened its dialog, took
    keys into its folder field and a click, and was closed with Escape."""
    started = start_xvfb(dpi)
    if started is None:
        return None
    xvfb, number = started
    display = ':%d' % number
    environment = dict(os.environ, DISPLAY=display, XAUTHORITY='/nonexistent')
    try:
        if resources:
            subprocess.run(['xprop', '-root', '-format', 'RESOURCE_MANAGER', '8s', '-set',
                            'RESOURCE_MANAGER', resources], env=environment, check=False)
        recorder = Recorder(folder, '/tmp/.X11-unix/X%d' % number)
        run_environment = dict(environment, DISPLAY=recorder.path + ':0', HOME=folder)
        run_environment.pop('TARVEL_SFX_UI', None)
        sfx = subprocess.Popen([program], env=run_environment, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=folder)
        found = subprocess.run(['xdotool', 'search', '--sync', '--onlyvisible', '--name',
                                'Tarvel Self-Extractor'], env=environment, timeout=20,
                               capture_output=True, check=False)
        window = found.stdout.split()[-1].decode() if found.stdout.split() else None
        if window:
            time.sleep(0.5)
            for command in (['key', '--delay', '50', 'Tab', 'shift+Tab', 'a', 'b', 'BackSpace'],
                            ['mousemove', '--window', window, '40', '40', 'click', '1'],
                            ['key', 'Escape']):
                subprocess.run(['xdotool'] + command, env=environment, check=False)
                time.sleep(0.3)
        try:
            sfx.wait(timeout=20)
        except subprocess.TimeoutExpired:
            sfx.kill()
        recorder.thread.join(5)
        return bytes(recorder.received)
    except (OSError, subprocess.SubprocessError):
        return None
    finally:
        xvfb.kill()
        xvfb.wait()


def x11_streams(builder, tree):
    """The server's side of a few sessions with the program, recorded from Xvfb."""
    program = os.path.join(os.path.dirname(builder or ''), 'tarvel-sfx')
    if not builder or not os.access(program, os.X_OK) or not all(
            shutil.which(tool) for tool in ('Xvfb', 'xdotool', 'xprop')):
        print('x11 seeds: Xvfb, xdotool, xprop or the program is missing; none recorded',
              file=sys.stderr)
        return
    sfx = os.path.join(tree, '..', 'x11-seed.sfx')
    if not run([builder, '-q', sfx, 'readme.txt'], tree):
        return
    # A database larger than one reply, with the setting at its end.
    large = ''.join('*resource%d: some value\n' % i for i in range(1200)) + 'Xft.dpi: 192\n'
    sessions = {'xvfb-96dpi': (96, None), 'xvfb-192dpi': (192, None),
                'xvfb-resources': (96, 'Xft.dpi:\t144\n'), 'xvfb-large-resources': (96, large)}
    for label, (dpi, resources) in sessions.items():
        with tempfile.TemporaryDirectory() as folder:
            received = recorded_session(os.path.abspath(sfx), folder, dpi, resources)
        if received:
            yield label, received
            # The setup alone, from which the fuzzer makes its own replies.
            setup_size = 8 + 4 * struct.unpack_from('<H', received, 6)[0]
            yield label + '-setup', received[:setup_size]


def write_corpus(folder, seeds, largest):
    """Writes the seeds of one target, and beside its folder the largest input it takes."""
    os.makedirs(folder, exist_ok=True)
    with open(folder + '.max_len', 'w') as f:
        f.write('%d\n' % largest)
    count = 0
    for name, data in seeds:
        if len(data) > largest:
            continue
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)
        count += 1
    return count


# The largest input each target is run with; tools/fuzz reads it from TARGET.max_len.
LARGEST = {'inflate': 8192, 'walk': 16384, 'template': 2048, 'sfx': 16384, 'x11': 131072}


def main():
    args = sys.argv[1:]
    builder = None
    if '--builder' in args:
        at = args.index('--builder')
        builder = os.path.abspath(args[at + 1])
        del args[at:at + 2]
    if len(args) != 1:
        sys.exit(__doc__)
    output = args[0]
    with tempfile.TemporaryDirectory() as work:
        tree = os.path.join(work, 'tree')
        os.makedirs(tree)
        make_tree(tree)
        zips = dict(tool_archives(tree))
        zips.update(hostile_archives())
        # Each archive behind one of the blocks that start-up takes, in turn.
        taken = [item for item in CONFIGS.items() if item[0] not in REFUSED_CONFIGS]
        sfx = []
        for i, (label, data) in enumerate(sorted(zips.items())):
            config_label, config = taken[i % len(taken)]
            sfx.append(('%s-%s' % (label, config_label), lay_out(config, data)))
        sfx += [('config-' + label, lay_out(config, zips.get('zip', archive([]))))
                for label, config in CONFIGS.items()]
        sfx += [('3d-controls', lay_out(None, archive([Entry('a.txt', b'a\n')]), use_3d=1)),
                ('no-end-record-check', lay_out(None, archive([Entry('a.txt', b'a\n')]), False)),
                ('no-record', b'MZ' + bytes(40) + archive([Entry('a.txt', b'a\n')]))]
        if builder:
            sfx += list(built_files(builder, tree, zips))
        counts = {
            'inflate': write_corpus(os.path.join(output, 'inflate'), inflate_streams(zips),
                                    LARGEST['inflate']),
            'walk': write_corpus(os.path.join(output, 'walk'), zips.items(), LARGEST['walk']),
            'template': write_corpus(os.path.join(output, 'template'), templates(),
                                     LARGEST['template']),
            'sfx': write_corpus(os.path.join(output, 'sfx'), sfx, LARGEST['sfx']),
            'x11': write_corpus(os.path.join(output, 'x11'), x11_streams(builder, tree),
                                LARGEST['x11']),
        }
    print('seeds: ' + ', '.join('%s %d' % item for item in counts.items()))


if __name__ == '__main__':
    main()

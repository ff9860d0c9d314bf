#!/usr/bin/env python3
"""Writes fuzz seeds at and just past each reader's limits: nesting, control and message counts,
element counts, text and body sizes, archive entries, compression levels.

The limits are read from the readers' own constants, so the seeds follow them when they change.
Seeds go to OUT/<target>/limit_<what>. The cheap ones (nesting, mostly) are kept in fuzz/corpus/,
where the fuzzer mutates them. The heavy ones (tens of thousands of controls, megabytes of text)
would take a run's time if they were mutated: they are written only with --heavy, and the fuzz
runs of scripts/test.sh run each of them once before the fuzzing.

    python3 fuzz/limit_seeds.py fuzz/corpus          # the cheap seeds, as committed
    python3 fuzz/limit_seeds.py --heavy OUT [TARGET] # the heavy seeds (of one target)
    python3 fuzz/limit_seeds.py --list-heavy OUT     # the targets that have heavy seeds
"""

import argparse
import glob
import io
import os
import re
import struct
import sys
import zipfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def constant(path, name):
    """The value of a `constexpr` integer constant of the file, its expression evaluated (other
    constants of the file by name, those of another class as Class::kName from its header)."""
    with open(os.path.join(ROOT, path), encoding="utf-8") as source:
        text = source.read()
    found = re.search(r"constexpr\s+[\w:]+\s+" + name + r"\s*=\s*([^;]+);", text)
    if not found:
        sys.exit(f"{path}: no constant {name}")
    expression = re.sub(r"\b(?:size_t|std::size_t|int64_t|uint32_t)\(([^)]*)\)", r"\1", found.group(1))
    expression = re.sub(r"(\d)[uUlL]+\b", r"\1", expression)

    def resolve(match):
        if match.group(1):
            headers = glob.glob(os.path.join(ROOT, "src", "*", match.group(1) + ".h"))
            if len(headers) != 1:
                sys.exit(f"{path}: cannot find the header of {match.group(1)}")
            return str(constant(os.path.relpath(headers[0], ROOT), match.group(2)))
        return str(constant(path, match.group(2)))

    expression = re.sub(r"\b(?:(\w+)::)?(k\w+)", resolve, expression)
    if not re.fullmatch(r"[\d\s+*/()-]+", expression):
        sys.exit(f"{path}: cannot evaluate {name} = {found.group(1)}")
    return eval(expression.replace("/", "//"))  # digits and arithmetic only, checked above


# --- msgpack, as much as the control records need


def mp_array(items):
    n = len(items)
    head = bytes([0x90 | n]) if n < 16 else (b"\xdc" + struct.pack(">H", n) if n < 65536 else b"\xdd" + struct.pack(">I", n))
    return head + b"".join(items)


def mp_text(text):
    data = text.encode()
    n = len(data)
    head = bytes([0xA0 | n]) if n < 32 else (b"\xd9" + bytes([n]) if n < 256 else b"\xdb" + struct.pack(">I", n))
    return head + data


def mp_int(value):
    return bytes([value]) if 0 <= value < 128 else b"\xd2" + struct.pack(">i", value)


GROUP = 100
FADER = 4


def record(control_id, kind, children=()):
    """A control record: ID, type, properties, values, the four message lists, children."""
    return mp_array([mp_text(control_id), mp_int(kind), mp_array([]), mp_array([]),
                     mp_array([mp_array([])] * 4), mp_array(list(children))])


def nested_record(depth):
    """A root with a chain of groups `depth` levels below it."""
    inner = record("g%d" % depth, GROUP)
    for level in range(depth - 1, 0, -1):
        inner = record("g%d" % level, GROUP, [inner])
    return record("root", GROUP, [inner] if depth > 0 else [])


def snapshot(root):
    return mp_array([mp_text("zb"), mp_int(5), root, mp_array([])])


def padded_stream(head, pad, count, tail):
    """head, `count` bytes of pad and tail, compressed by zlib at level 9 as they are made: a text of
    hundreds of megabytes is never held whole."""
    out = [b""]
    packer = zlib.compressobj(9)
    out.append(packer.compress(head))
    chunk = pad * (1 << 20)
    for _ in range(count >> 20):
        out.append(packer.compress(chunk))
    out.append(packer.compress(pad * (count & ((1 << 20) - 1)) + tail))
    out.append(packer.flush())
    return b"".join(out)


# --- The seeds of each target


def control_codec(seeds):
    limit = constant("src/document/ZBControlCodec.cpp", "kControlNestingLimit")
    seeds["nesting_at"] = lambda: nested_record(limit)
    seeds["nesting_past"] = lambda: nested_record(limit + 1)


def document_snapshot(seeds):
    limit = constant("src/document/ZBDocument.h", "kSnapshotNestingLimit")
    seeds["nesting_at"] = lambda: snapshot(nested_record(limit))
    seeds["nesting_past"] = lambda: snapshot(nested_record(limit + 1))
    # A received document is saved as a document file: as many controls as one may hold, and one more.
    controls = constant("src/files/ZBDocumentLoader.h", "kMaxControls")
    for name, count in (("controls_at_file_limit", controls), ("controls_past_file_limit", controls + 1)):
        seeds[name] = lambda count=count: snapshot(record("root", GROUP, [record("", FADER)] * (count - 1)))


def editor_client(seeds):
    limit = constant("src/document/ZBDocument.h", "kSnapshotNestingLimit")
    seeds["snapshot_nesting_at"] = lambda: b"s" + snapshot(nested_record(limit))
    seeds["snapshot_nesting_past"] = lambda: b"s" + snapshot(nested_record(limit + 1))


def document_loader(seeds):
    header = "src/files/ZBDocumentLoader.h"
    depth = constant(header, "kMaxElementDepth")
    elements = constant(header, "kMaxElements")
    controls = constant(header, "kMaxControls")
    messages = constant(header, "kMaxMessages")
    documents = constant(header, "kMaxDocuments")
    text_size = constant(header, "kMaxTextSize")
    version = constant(header, "kVersion")
    start = "<?xml version='1.0' encoding='UTF-8'?><zubml version='%d'>" % version
    end = "</zubml>"

    def compressed(text):
        return zlib.compress(text.encode(), 9)

    # The deepest control: the root is level 1 and the node of a control of level L lies at element
    # level 2 L (below zubml and, from level 2 on, its parent's children element).
    try:
        control_depth = constant(header, "kMaxControlDepth")
    except SystemExit:
        control_depth = depth // 2

    def nested(levels, padding=0):
        # A chain of `levels` controls, the deepest holding `padding` nested elements of no meaning.
        inner = "<node type='GROUP'>" + "<x>" * padding + "</x>" * padding + "</node>"
        return start + "<node type='GROUP'><children>" * (levels - 1) + inner + "</children></node>" * (levels - 1) + end

    seeds["control_depth_at"] = lambda: compressed(nested(control_depth))
    seeds["control_depth_past"] = lambda: compressed(nested(control_depth + 1))
    seeds["element_depth_at"] = lambda: compressed(nested(control_depth, depth - 2 * control_depth))
    seeds["element_depth_past"] = lambda: compressed(nested(control_depth, depth - 2 * control_depth + 1))

    def flat(count, child):
        return start + "<node type='GROUP'><children>" + child * (count - 1) + "</children></node>" + end

    fader = "<node type='FADER'/>"
    seeds["controls_at"] = lambda: compressed(flat(controls, fader))
    seeds["controls_past"] = lambda: compressed(flat(controls + 1, fader))
    midi = "<midi/>"

    def with_messages(count):
        per = 100
        full, rest = divmod(count, per)
        nodes = ("<node type='FADER'><messages>" + midi * per + "</messages></node>") * full
        if rest:
            nodes += "<node type='FADER'><messages>" + midi * rest + "</messages></node>"
        return start + "<node type='GROUP'><children>" + nodes + "</children></node>" + end

    seeds["messages_at"] = lambda: compressed(with_messages(messages))
    seeds["messages_past"] = lambda: compressed(with_messages(messages + 1))

    def with_elements(count):
        # zubml, node, children and the padding inside the root's node.
        return start + "<node type='GROUP'><children>" + "<x/>" * (count - 3) + "</children></node>" + end

    seeds["elements_at"] = lambda: compressed(with_elements(elements))
    seeds["elements_past"] = lambda: compressed(with_elements(elements + 1))
    one = "<zubml version='%d'><node type='GROUP'/></zubml>" % version
    seeds["documents_at"] = lambda: compressed(one * documents)
    seeds["documents_past"] = lambda: compressed(one * (documents + 1))

    def sized_compressed(size):
        head = (start + "<node type='GROUP'/><!--").encode()
        tail = ("-->" + end).encode()
        return padded_stream(head, b" ", size - len(head) - len(tail), tail)

    # A text of the full size takes longer than a run (a comment of 64 MB did not read within 20 minutes
    # under the sanitizers): only the one just past, refused by its size, is written.
    seeds["text_past"] = lambda: sized_compressed(text_size + 1)


def legacy(seeds):
    header = "src/files/ZBDocumentLoaderLegacy.h"
    depth = constant(header, "kMaxElementDepth")
    elements = constant(header, "kMaxElements")
    controls = constant(header, "kMaxControls")
    text_size = constant(header, "kMaxTextSize")
    entries = constant(header, "kMaxArchiveEntries")
    archive_size = constant(header, "kMaxArchiveSize")
    start = '<?xml version="1.0" encoding="UTF-8"?><layout version="16" mode="0" orientation="vertical">'
    end = "</layout>"
    control = '<control name="Zg==" type="faderv" x="0" y="0" w="10" h="10" color="red"/>'

    def archive(files, method=zipfile.ZIP_DEFLATED):
        # An entry's data is text, bytes, or a list of parts written one after another (a text of many
        # megabytes is then never held whole).
        out = io.BytesIO()
        with zipfile.ZipFile(out, "w", method, compresslevel=9 if method == zipfile.ZIP_DEFLATED else None) as z:
            for name, data in files:
                info = zipfile.ZipInfo(name, (1980, 1, 1, 0, 0, 0))
                if not isinstance(data, list):
                    z.writestr(info, data, compress_type=method)
                    continue
                info.compress_type = method
                with z.open(info, "w") as entry:
                    for part in data:
                        entry.write(part)
        return out.getvalue()

    def nested(levels):
        # layout is the first level.
        return start + "<x>" * (levels - 1) + "</x>" * (levels - 1) + end

    seeds["depth_at.xml"] = lambda: nested(depth).encode()
    seeds["depth_past.xml"] = lambda: nested(depth + 1).encode()

    def with_elements(count):
        # layout, tabpage and the padding inside the page.
        return start + '<tabpage name="VA==">' + "<x/>" * (count - 2) + "</tabpage>" + end

    seeds["elements_at.sondrell"] = lambda: archive([("index.xml", with_elements(elements))])
    seeds["elements_past.sondrell"] = lambda: archive([("index.xml", with_elements(elements + 1))])

    def with_controls(count):
        return start + '<tabpage name="VA==">' + control * count + "</tabpage>" + end

    # Each fader makes one control; the pager and the page are two more.
    seeds["controls_at.sondrell"] = lambda: archive([("index.xml", with_controls(controls - 2))])
    seeds["controls_past.sondrell"] = lambda: archive([("index.xml", with_controls(controls - 1))])

    def sized(size):
        head = (start + '<tabpage name="VA==">' + control + "</tabpage><!--").encode()
        tail = ("-->" + end).encode()
        pad = size - len(head) - len(tail)
        chunk = b" " * (1 << 20)
        return [head] + [chunk] * (pad >> 20) + [b" " * (pad & ((1 << 20) - 1)), tail]

    # As for the document reader, only the text just past the size.
    seeds["text_past.sondrell"] = lambda: archive([("index.xml", sized(text_size + 1))])
    page = with_controls(1)
    # Each entry has a local and a central header.
    seeds["entries_at.sondrell"] = lambda: archive([("index.xml", page)] + [("e%d" % i, "") for i in range(entries - 1)],
                                           zipfile.ZIP_STORED)
    seeds["entries_past.sondrell"] = lambda: archive([("index.xml", page)] + [("e%d" % i, "") for i in range(entries)],
                                             zipfile.ZIP_STORED)
    pad = archive_size - len(archive([("index.xml", page), ("pad", "")], zipfile.ZIP_STORED))
    seeds["archive_at.sondrell"] = lambda: archive([("index.xml", page), ("pad", b"\0" * pad)], zipfile.ZIP_STORED)
    seeds["archive_past.sondrell"] = lambda: archive([("index.xml", page), ("pad", b"\0" * (pad + 1))], zipfile.ZIP_STORED)


def mcp(seeds):
    # The JSON-RPC layer takes what the HTTP layer let through (its size limit is that target's):
    # a batch of many messages, and deep nesting inside one.
    ping = b'{"jsonrpc":"2.0","id":1,"method":"ping"}'
    seeds["batch_10000"] = lambda: b"[" + b",".join([ping] * 10000) + b"]"
    seeds["nesting_1000"] = lambda: b'{"jsonrpc":"2.0","id":1,"method":"ping","params":{"a":' + b"[" * 1000 + b"]" * 1000 + b"}}"


def mcp_http(seeds):
    body = constant("src/mcp/ZBMCPServer.h", "kMaxBodySize")
    ping = b'{"jsonrpc":"2.0","id":1,"method":"ping"}'

    def post(content, headers=b""):
        return (b"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + b"Content-Length: " +
                str(len(content)).encode() + b"\r\n\r\n" + content)

    def chunked(content):
        return (b"POST /mcp HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + b"%x\r\n" % len(content) + content +
                b"\r\n0\r\n\r\n")

    padded = lambda size: ping[:-1] + b" " * (size - len(ping)) + b"}"
    seeds["body_at"] = lambda: post(padded(body))
    seeds["body_past"] = lambda: post(padded(body + 1))
    seeds["chunked_at"] = lambda: chunked(padded(body))
    seeds["chunked_past"] = lambda: chunked(padded(body + 1))
    # Announced past the limit: refused before it is read.
    seeds["announced_past"] = lambda: b"POST /mcp HTTP/1.1\r\nContent-Length: %d\r\n\r\n" % (body + 1) + ping


def connection_file(seeds):
    size = constant("src/connections/ZBConnections.h", "kMaxFileSize")
    line = b"connection0.host: 127.0.0.1\n"

    def sized(n):
        return line * (n // len(line)) + b"#" * (n % len(line))

    seeds["file_at"] = lambda: sized(size)
    seeds["file_past"] = lambda: sized(size + 1)


def script_json(seeds):
    header = "src/scriptapi/ZBScriptJSON.h"
    depth = constant(header, "kMaxDepth")
    values = constant(header, "kMaxValues")
    text_size = constant(header, "kMaxTextSize")
    seeds["depth_at"] = lambda: b"[" * depth + b"]" * depth
    seeds["depth_past"] = lambda: b"[" * (depth + 1) + b"]" * (depth + 1)
    # The array is a value as well as each of its items.
    seeds["values_at"] = lambda: b"[" + b",".join([b"0"] * (values - 1)) + b"]"
    seeds["values_past"] = lambda: b"[" + b",".join([b"0"] * values) + b"]"

    def sized(n):
        return b'["' + b"x" * (n - 4) + b'"]'

    seeds["text_at"] = lambda: sized(text_size)
    seeds["text_past"] = lambda: sized(text_size + 1)


def osc(seeds):
    depth = constant("v/v_net/v_OSC.h", "kOSCMaxBundleDepth")

    def bundle(levels):
        inner = b"/a\0\0,\0\0\0"
        for _ in range(levels):
            inner = b"#bundle\0" + b"\0" * 7 + b"\1" + struct.pack(">i", len(inner)) + inner
        return inner

    seeds["bundle_depth_at"] = lambda: bundle(depth)
    seeds["bundle_depth_past"] = lambda: bundle(depth + 1)


def osc_stream(seeds):
    buffer = constant("v/v_net/v_Socket.h", "kTCPReceiveBufferSize")
    packets = {}
    osc(packets)

    def blob(size):
        # A message of one blob, `size` bytes in all.
        head = b"/b\0\0,b\0\0"
        return head + struct.pack(">i", size - len(head) - 4) + b"\0" * (size - len(head) - 4)

    # A packet that fills the receive buffer with its length, and one that cannot fit.
    packets["packet_at_buffer"] = lambda: blob(buffer - 4)
    packets["packet_past_buffer"] = lambda: blob(buffer)
    # First byte: framing 0 (a 4-byte big-endian length before each packet), reads of 2332 bytes.
    for name, packet in packets.items():
        seeds[name] = lambda packet=packet: b"\xfc" + struct.pack(">i", len(packet())) + packet()


def shader_resource(seeds):
    path = "v/v_render/v_ResourceFormat.cpp"
    depth = constant(path, "kMaxElementDepth")
    levels = constant(path, "kMaxCompressionLevels")
    inflated = constant("v/v_base/v_File.cpp", "kMaxInflatedSize")
    shader = "<shader id='a' type='FRAGMENT'><source profile='GLSL'>void main(){}</source></shader>"
    seeds["depth_at.xml"] = lambda: ("<root>" + shader + "<x>" * (depth - 1) + "</x>" * (depth - 1) + "</root>").encode()
    seeds["depth_past.xml"] = lambda: ("<root>" + shader + "<x>" * depth + "</x>" * depth + "</root>").encode()
    text = ("<root>" + shader + "</root>").encode()

    def compressed(data, times):
        for _ in range(times):
            data = zlib.compress(data, 9)
        return data

    seeds["compressed_at.bin"] = lambda: compressed(text, levels)
    seeds["compressed_past.bin"] = lambda: compressed(text, levels + 1)

    def sized_compressed(n):
        head = b"<root>" + shader.encode() + b"<!--"
        tail = b"--></root>"
        return padded_stream(head, b" ", n - len(head) - len(tail), tail)

    # Compressed twice, so that the seed stays small; the inner stream inflates to the size. A text of
    # the full size takes longer than a run (a comment of 256 MB had not been read after 4 minutes under
    # the sanitizers): only the one just past, refused by its size, is written.
    seeds["inflated_past.bin"] = lambda: compressed(sized_compressed(inflated + 1), 1)


# The seeds of each target that take long to run: run once, never mutated.
HEAVY_SEEDS = {
    "ZBDocumentSnapshot_fuzz": {"controls_at_file_limit", "controls_past_file_limit"},
    "ZBDocumentLoader_fuzz": {"controls_at", "controls_past", "messages_at", "messages_past", "elements_at",
                              "elements_past", "text_past"},
    "ZBDocumentLoaderLegacy_fuzz": {"controls_at.sondrell", "controls_past.sondrell", "elements_at.sondrell",
                                    "elements_past.sondrell", "text_past.sondrell",
                                    "entries_at.sondrell", "entries_past.sondrell", "archive_at.sondrell",
                                    "archive_past.sondrell"},
    "ZBMCPServer_fuzz": {"batch_10000"},
    "ZBMCPServerHTTP_fuzz": {"body_at", "body_past", "chunked_at", "chunked_past"},
    "ZBConnectionFile_fuzz": {"file_at", "file_past"},
    "ZBJSON_fuzz": {"values_at", "values_past", "text_at", "text_past"},
    "v_OSCStream_fuzz": {"packet_at_buffer", "packet_past_buffer"},
    "v_ShaderResource_fuzz": {"inflated_past.bin"},
}

TARGETS = {
    "ZBControlCodec_fuzz": control_codec,
    "ZBDocumentSnapshot_fuzz": document_snapshot,
    "ZBEditorClient_fuzz": editor_client,
    "ZBDocumentLoader_fuzz": document_loader,
    "ZBDocumentLoaderLegacy_fuzz": legacy,
    "ZBMCPServer_fuzz": mcp,
    "ZBMCPServerHTTP_fuzz": mcp_http,
    "ZBConnectionFile_fuzz": connection_file,
    "ZBJSON_fuzz": script_json,
    "v_OSC_fuzz": osc,
    "v_OSCStream_fuzz": osc_stream,
    "v_ShaderResource_fuzz": shader_resource,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--heavy", action="store_true", help="write only the heavy seeds")
    parser.add_argument("--list-heavy", action="store_true", help="name the targets that have heavy seeds")
    parser.add_argument("out", help="the folder that holds one folder of seeds per target")
    parser.add_argument("targets", nargs="*", help="only these targets")
    arguments = parser.parse_args()
    if arguments.list_heavy:
        print("\n".join(HEAVY_SEEDS))
        return
    for target, make in TARGETS.items():
        if arguments.targets and target not in arguments.targets:
            continue
        seeds = {}
        make(seeds)
        for name, make_seed in seeds.items():
            if (name in HEAVY_SEEDS.get(target, ())) != arguments.heavy:
                continue
            data = make_seed()
            folder = os.path.join(arguments.out, target)
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "limit_" + name), "wb") as seed:
                seed.write(data)


if __name__ == "__main__":
    main()

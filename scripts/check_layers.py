#!/usr/bin/env python3
"""Fails when a file includes a header of a target that the file's own target does not link.

Every quoted include is resolved through the file system (the includer's folder first, then the
include roots), and so is every include in angle brackets (the include roots only): one that
resolves to a file of ours is checked as a quoted one, any other is a system or dependency header.
Both files are mapped to the targets that own them. A target owns the sources its build file lists
and the headers in the folders of those sources; a folder of headers alone belongs to the target
of its name (v/v_renderer_gl3 to v_renderer_gl3), and a folder that no target owns belongs to the
nearest folder above it that one does (src/model/detail to zb_model). A file under tests/ stands
for the folder it mirrors (tests/src/model for src/model) and may also use what its test binary
links (a header of test code: what the test binaries of its folder link). The link lists come
from the build files themselves, read by a small reader of the idioms they use (see CMakeReader),
so the check needs no configured build.

Beside the link rule:
- the folders of src/ are the layers named, lowest first, in src/layers.txt (the build reads the
  same file); a folder of src/ that is not listed fails;
- so are the folders of v/, the framework's layers, in v/layers.txt: a folder of v/ that is not
  listed fails, unless it holds the headers of a library of its name (v_renderer_gl3); as in src/,
  each listed folder's library links only those of the folders before it, so an include from a
  framework folder to a later one is one of a target its includer does not link;
- the platform back ends (a folder native/ of the framework's) are private to the framework and
  the composition root (shell, app); tests may use them as stand-ins;
- no source outside tests/ includes test code;
- every file of ours is owned by a target, wherever it lies: a source some build file lists (a test
  named *_test.cpp in a folder a test binary mirrors), a header in a target's folder; one directly
  in src/ or in a new top-level folder would compile unchecked, or not at all;
- no file of src/ releases a reference (Release()) or removes an event handler (RemoveHandler) by
  hand: a view owns its children by type and holds its subscriptions;
- below the shell, no layer asks for the application object (v::App::GetInstance()), and no layer
  reads a process-wide slot it has given up (RETIRED_SLOTS): a layer reaches settings and state
  through its host seam, a view through its window.

Usage: scripts/check_layers.py [checkout]    (exit status 1 on a violation)
"""

import fnmatch
import glob
import os
import re
import sys

LAYER_FILE = os.path.join("src", "layers.txt")
FRAMEWORK_LAYER_FILE = os.path.join("v", "layers.txt")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.MULTILINE)
ANGLED = re.compile(r"^[ \t]*#[ \t]*include[ \t]*<([^>]+)>", re.MULTILINE)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
# Folders whose quoted includes are checked, and the roots an include is looked up in after the
# includer's own folder (the include directories the build files give).
CHECKED = ("src", "v", "tests", "app", "benchmarks", "fuzz")
INCLUDE_ROOTS = ("src", "v", "tests", os.path.join("tests", "src"))
# What the program is built from; tests, benchmarks and fuzz targets may also use the test code
# under tests/ and the platform back ends' stand-ins.
PRODUCT = ("src", "v", "app")
# The platform back ends (the folders of this name in the framework's) and the targets of the
# composition root that may include them.
NATIVE = "native"
COMPOSITION_ROOT = ("zb_shell", "sondrell")
APP_INSTANCE = re.compile(r"\bApp::GetInstance\s*\(")
# Process-wide slots retired layer by layer: the slot's calls (and definitions: a slot brought back
# is refused too), and the layers of src/ that still reach it so (besides the shell). Elsewhere a
# view asks its window and other code is handed what it needs by its owner.
RETIRED_SLOTS = (
    (re.compile(r"\bZBEditorHost::(Get|Install)\s*\("), "the editor host", ()),
    (re.compile(r"\bZBControlEnvironment::(Get|Install)\s*\("), "the application's environment", ()),
    (re.compile(r"\bZBDocumentEnvironment::GetActive\s*\("), "the active document", ()),
    # The singletons below the shell: the application owns the connection set and the motion
    # sensor and hands them down; each view that draws or plays controls owns its renderer and
    # pointer handler.
    (re.compile(r"\bZBConnections::(Instance|SetInstanceHost)\s*\("), "the connection set", ()),
    (re.compile(r"\bZB(Basic)?ControlRenderer(<[^<>;]*>)?::GetInstance\s*\("), "the control renderer", ()),
    (re.compile(r"\bZBControlPointerHandler::GetInstance\s*\("), "the pointer handler", ()),
    (re.compile(r"\bZBMotionSensor::GetInstance\s*\("), "the motion sensor", ()),
    # The document loaders' objects and the loader's alerts: whoever reads documents makes a
    # loader (the format's static operations make one per call) and the application owns its
    # legacy importer; the messages for the user go to the alerts of the documents' environment.
    # Calls and definitions alike.
    (re.compile(r"\bZBDocumentLoader(Legacy)?::GetInstance\s*\("), "a document loader", ()),
    (re.compile(r"\bZBDocumentLoader::(InstallAlerts|GetAlerts)\s*\("), "the document loader's alerts", ()),
    # The pointers scripts read: the application's context answers them (ZBPointerSourceOwner), and a
    # script asks its control's environment.
    (re.compile(r"\bZBPointerSource::(Get|Install)\s*\("), "the pointer source", ()),
    # The menus the message editors pick names from: the application's context holds them
    # (ZBMessageMenusOwner), and the side panel hands its context's to the editors it builds.
    (re.compile(r"\bZBMessageMenus::Install\s*\("), "the message menus", ()),
    # The open log view and the script API: the application keeps its log view, its environment
    # answers the view's SCRIPT and LOCAL pages and the script API, the connection set's host the
    # view's traffic pages, and its editor host opens the view.
    (re.compile(r"\bZB(ScriptLogSink|LocalLogSink|ConnectionsLog|ScriptLogView|LocalLogView)::(Get|Set)Open\s*\("),
     "the open log view's pages", ()),
    (re.compile(r"\bZBLogView::(GetOpen|SetOpener|Open)\s*\("), "the open log view", ()),
    (re.compile(r"\bZBScript::SetAPIBinder\s*\(|\bZBInstallScriptAPI\s*\("), "the script API", ()),
)
# Lifetimes written out by hand, refused in the application: a view owns its children by type
# (GUIView::Add) and holds what it listens to as Subscriptions (Event::Connect), so no reference is
# released and no handler removed by hand. The toolkit keeps its own wiring.
BY_HAND = (
    (re.compile(r"\bRemoveHandler\s*\("), "removes a handler by hand (RemoveHandler)",
     "hold the Subscription that Connect answers"),
    (re.compile(r"(?:->|\.)\s*Release\s*\(\s*\)"), "releases a reference by hand (Release())",
     "let the parent own the view (Add) or hold it in a RefPtr"),
)
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.DOTALL)


def read_layers(checkout, layer_file=LAYER_FILE, name=r"[a-z]+"):
    """The layer names of a layer file, lowest first: one a line, '#' starts a comment line."""
    with open(os.path.join(checkout, layer_file), encoding="utf-8") as handle:
        return [line.strip() for line in handle if re.fullmatch(name, line.strip())]


# --- The build files


class Target:
    def __init__(self, name, kind):
        self.name = name
        self.kind = kind
        self.sources = set()
        self.links = []  # (scope, name), scope one of PUBLIC, PRIVATE, INTERFACE


TRUE_WORDS = ("ON", "YES", "TRUE", "Y")
FALSE_WORDS = ("OFF", "NO", "FALSE", "N", "IGNORE", "")


class Return(Exception):
    pass


def tokenize(text):
    """The commands of a CMake file as (name, [(argument, quoted)]), comments dropped. Parentheses
    inside the arguments are words of their own."""
    commands = []
    pos = 0
    space = re.compile(r"(?:\s+|#[^\n]*)*")
    command = re.compile(r"([A-Za-z_][A-Za-z0-9_]*)\s*\(")
    while True:
        pos = space.match(text, pos).end()
        if pos >= len(text):
            return commands
        match = command.match(text, pos)
        if not match:
            raise ValueError(f"cannot read the build file near {text[pos:pos + 40]!r}")
        pos = match.end()
        args = []
        depth = 0
        while True:
            pos = space.match(text, pos).end()
            char = text[pos]
            if char == ")" and depth == 0:
                pos += 1
                break
            if char in "()":
                depth += 1 if char == "(" else -1
                args.append((char, False))
                pos += 1
            elif char == '"':
                end = pos + 1
                while text[end] != '"':
                    end += 2 if text[end] == "\\" else 1
                args.append((text[pos + 1:end].replace('\\"', '"'), True))
                pos = end + 1
            else:
                end = pos
                while end < len(text) and not text[end].isspace() and text[end] not in "()":
                    if text[end] == '"':  # a quoted part inside an unquoted argument
                        end = text.index('"', end + 1)
                    end += 1
                args.append((text[pos:end], False))
                pos = end
        commands.append((match.group(1).lower(), args))


def blocks(commands, start, openers, closers):
    """The index of the command closing the block opened at start."""
    depth = 0
    for index in range(start, len(commands)):
        name = commands[index][0]
        if name in openers:
            depth += 1
        elif name in closers:
            depth -= 1
            if depth == 0:
                return index
    raise ValueError(f"{commands[start][0]} without its end")


class CMakeReader:
    """Reads the project's build files far enough to know each target's sources and link list.

    It runs set, list, foreach, if, function, include, add_subdirectory, file(GLOB|STRINGS),
    get_filename_component, cmake_parse_arguments and the target commands; every other command
    (finding packages, compile options, custom commands) is passed over. Variables it does not
    know are empty, as in CMake, so a package reads as not found; every option reads as on.
    """

    def __init__(self, checkout):
        self.checkout = checkout
        self.targets = {}
        self.aliases = {}
        self.functions = {}
        # Libraries that are linked only through an interface target of another name (an archive
        # linked whole): the interface's name stands for them.
        self.fronts = {}
        self.cache = {"PROJECT_SOURCE_DIR": checkout, "CMAKE_SOURCE_DIR": checkout,
                      "PROJECT_BINARY_DIR": os.path.join(checkout, "build"),
                      "CMAKE_DL_LIBS": ""}

    def run(self):
        self.directory(self.checkout, [])
        return self.targets

    # --- Scopes and words

    def lookup(self, scopes, name):
        for scope in reversed(scopes):
            if name in scope:
                return scope[name]
        return self.cache.get(name, "")

    def expand(self, scopes, text):
        pattern = re.compile(r"\$\{([^${}]*)\}")
        while True:
            replaced = pattern.sub(lambda m: self.lookup(scopes, m.group(1)), text)
            if replaced == text:
                return text
            text = replaced

    def arguments(self, scopes, args):
        words = []
        for text, quoted in args:
            value = self.expand(scopes, text)
            if quoted:
                words.append(value)
            elif value:
                words.extend(part for part in value.split(";") if part)
        return words

    # --- Running

    def directory(self, folder, parent):
        """Runs a folder's build file in a scope of its own below the scopes of its parent."""
        scopes = parent + [{}]
        scopes[-1]["CMAKE_CURRENT_SOURCE_DIR"] = folder
        scopes[-1]["CMAKE_CURRENT_LIST_DIR"] = folder
        scopes[-1]["CMAKE_CURRENT_BINARY_DIR"] = os.path.join(self.checkout, "build",
                                                              os.path.relpath(folder, self.checkout))
        self.file(os.path.join(folder, "CMakeLists.txt"), scopes)
        return scopes[-1]

    def file(self, path, scopes):
        with open(path, encoding="utf-8") as handle:
            self.block(tokenize(handle.read()), scopes)

    def block(self, commands, scopes):
        index = 0
        while index < len(commands):
            name, args = commands[index]
            if name in ("foreach", "function", "macro", "if"):
                if name == "if":
                    end = self.conditional(commands, index, scopes)
                else:
                    closers = {"foreach": ("endforeach",), "function": ("endfunction",),
                               "macro": ("endmacro",)}[name]
                    end = blocks(commands, index, (name,), closers)
                    body = commands[index + 1:end]
                    if name == "foreach":
                        self.loop(args, body, scopes)
                    else:
                        words = self.arguments(scopes, args)
                        self.functions[words[0].lower()] = (words[1:], body)
                index = end + 1
                continue
            self.command(name, args, scopes)
            index += 1

    def conditional(self, commands, start, scopes):
        end = blocks(commands, start, ("if",), ("endif",))
        branches = []
        depth = 0
        current = (commands[start][1], start + 1)
        for index in range(start + 1, end):
            name = commands[index][0]
            if name == "if":
                depth += 1
            elif name == "endif":
                depth -= 1
            elif depth == 0 and name in ("elseif", "else"):
                branches.append((current[0], commands[current[1]:index]))
                current = (commands[index][1] if name == "elseif" else None, index + 1)
        branches.append((current[0], commands[current[1]:end]))
        for condition, body in branches:
            if condition is None or self.condition(self.arguments(scopes, condition), scopes):
                self.block(body, scopes)
                break
        return end

    def condition(self, words, scopes):
        """if(): OR of ANDs of terms; a term is NOT term, TARGET x, EXISTS x, x STREQUAL y or a value."""

        def term(index):
            word = words[index]
            if word == "NOT":
                value, index = term(index + 1)
                return not value, index
            if word == "TARGET":
                return words[index + 1] in self.targets or words[index + 1] in self.aliases, index + 2
            if word == "EXISTS":
                return os.path.exists(words[index + 1]), index + 2
            if index + 2 < len(words) and words[index + 1] == "STREQUAL":
                left = self.lookup(scopes, word) or word
                return left == words[index + 2], index + 3
            # A constant stands for itself, any other word for the variable of that name.
            return truthy(word if constant(word) else self.lookup(scopes, word)), index + 1

        def constant(value):
            return value.upper() in TRUE_WORDS + FALSE_WORDS or re.fullmatch(r"-?[0-9.]+", value) \
                or value.upper().endswith("NOTFOUND")

        def truthy(value):
            if value.upper() in TRUE_WORDS or re.fullmatch(r"-?[0-9.]*[1-9][0-9.]*", value):
                return True
            return bool(value) and value.upper() not in FALSE_WORDS and not value.upper().endswith("NOTFOUND") \
                and not re.fullmatch(r"-?[0.]+", value)

        result = False
        index = 0
        while index < len(words):
            value, index = term(index)
            while index < len(words) and words[index] == "AND":
                other, index = term(index + 1)
                value = value and other
            result = result or value
            if index < len(words) and words[index] == "OR":
                index += 1
        return result

    def loop(self, args, body, scopes):
        words = self.arguments(scopes, args)
        variable, items = words[0], words[1:]
        if items[:1] == ["IN"]:
            values = []
            mode = None
            for word in items[1:]:
                if word in ("LISTS", "ITEMS"):
                    mode = word
                elif mode == "LISTS":
                    values.extend(part for part in self.lookup(scopes, word).split(";") if part)
                else:
                    values.append(word)
            items = values
        for item in items:
            scopes[-1][variable] = item
            self.block(body, scopes)

    def command(self, name, args, scopes):
        words = self.arguments(scopes, args)
        here = self.lookup(scopes, "CMAKE_CURRENT_SOURCE_DIR")
        if name == "set":
            self.assign(scopes, words)
        elif name == "option":
            # Every option on: the check sees every target the build can make (tests, benchmarks,
            # fuzz targets).
            self.cache[words[0]] = "ON"
        elif name == "list" and words[0] in ("APPEND", "PREPEND"):
            old = [part for part in self.lookup(scopes, words[1]).split(";") if part]
            new = old + words[2:] if words[0] == "APPEND" else words[2:] + old
            scopes[-1][words[1]] = ";".join(new)
        elif name == "file" and words[0] in ("GLOB", "GLOB_RECURSE"):
            found = []
            for pattern in words[2:]:
                if pattern == "CONFIGURE_DEPENDS":
                    continue
                pattern = pattern if os.path.isabs(pattern) else os.path.join(here, pattern)
                found.extend(sorted(glob.glob(pattern, recursive=words[0] == "GLOB_RECURSE")))
            scopes[-1][words[1]] = ";".join(found)
        elif name == "file" and words[0] == "STRINGS":
            path = words[1] if os.path.isabs(words[1]) else os.path.join(here, words[1])
            with open(path, encoding="utf-8") as handle:
                lines = handle.read().splitlines()
            if "REGEX" in words:
                regex = re.compile(words[words.index("REGEX") + 1])
                lines = [line for line in lines if regex.search(line)]
            scopes[-1][words[2]] = ";".join(lines)
        elif name == "get_filename_component" and words[2] == "NAME_WE":
            scopes[-1][words[0]] = os.path.basename(words[1]).split(".")[0]
        elif name == "cmake_parse_arguments":
            self.parse_arguments(scopes, words)
        elif name == "include":
            path = words[0] if os.path.isabs(words[0]) else os.path.join(self.checkout, words[0])
            if os.path.isfile(path):
                self.file(path, scopes)
        elif name == "add_subdirectory":
            self.directory(os.path.join(here, words[0]), scopes)
        elif name in ("add_library", "add_executable"):
            self.add_target(name, words, here)
        elif name == "target_sources":
            target = self.target(words[0])
            if target:
                target.sources.update(self.source_paths(words[1:], here))
        elif name == "target_link_libraries":
            target = self.target(words[0])
            if target:
                scope = "PUBLIC" if target.kind != "INTERFACE" else "INTERFACE"
                for word in words[1:]:
                    if word in ("PUBLIC", "PRIVATE", "INTERFACE"):
                        scope = word
                    else:
                        feature = re.fullmatch(r"\$<LINK_LIBRARY:[A-Z_]+,([^>]+)>", word)
                        if feature and target.kind == "INTERFACE":
                            self.fronts[feature.group(1)] = target.name
                        target.links.append((scope, feature.group(1) if feature else word))
        elif name == "return":
            raise Return()
        elif name in self.functions:
            self.call(name, words, scopes)

    def assign(self, scopes, words):
        variable, values = words[0], words[1:]
        for keyword in ("CACHE", "PARENT_SCOPE"):
            if keyword in values:
                where = values.index(keyword)
                value = ";".join(values[:where])
                if keyword == "CACHE":
                    self.cache[variable] = value
                elif len(scopes) > 1:
                    scopes[-2][variable] = value
                return
        scopes[-1][variable] = ";".join(values)

    def parse_arguments(self, scopes, words):
        prefix, options, single, multi = words[0], words[1], words[2], words[3]
        options, single, multi = (set(part for part in group.split(";") if part)
                                  for group in (options, single, multi))
        values = {}
        current = None
        for word in words[4:]:
            if word in options:
                values[word] = "TRUE"
                current = None
            elif word in single or word in multi:
                current = word
                values.setdefault(word, "")
            elif current:
                values[current] = f"{values[current]};{word}" if values[current] else word
                if current in single:
                    current = None
        for key in options | single | multi:
            scopes[-1][f"{prefix}_{key}"] = values.get(key, "")

    def call(self, name, words, scopes):
        params, body = self.functions[name]
        frame = {param: words[index] if index < len(words) else "" for index, param in enumerate(params)}
        frame["ARGN"] = ";".join(words[len(params):])
        frame["ARGV"] = ";".join(words)
        try:
            self.block(body, scopes + [frame])
        except Return:
            pass

    def target(self, name):
        return self.targets.get(self.aliases.get(name, name))

    def source_paths(self, words, here):
        paths = set()
        for word in words:
            if word in ("PUBLIC", "PRIVATE", "INTERFACE") or word.startswith("$<"):
                continue
            path = os.path.normpath(word if os.path.isabs(word) else os.path.join(here, word))
            if os.path.isfile(path):
                paths.add(path)
        return paths

    def add_target(self, command, words, here):
        name = words[0]
        rest = words[1:]
        if "IMPORTED" in rest:
            return
        if rest[:1] == ["ALIAS"]:
            self.aliases[name] = rest[1]
            return
        kind = "EXECUTABLE" if command == "add_executable" else "STATIC"
        if rest[:1] and rest[0] in ("STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE"):
            kind = rest[0]
        target = self.targets.setdefault(name, Target(name, kind))
        target.sources.update(self.source_paths(rest, here))


# --- Owners


class Owners:
    """Maps files of the checkout to the targets that own them and says what a target may use."""

    def __init__(self, checkout, targets, aliases, fronts):
        self.checkout = checkout
        self.targets = targets
        self.aliases = aliases
        self.by_file = {}
        self.by_folder = {}
        tools = {}
        for target in targets.values():
            name = fronts.get(target.name, target.name)
            for path in target.sources:
                self.by_file.setdefault(path, set()).add(name)
                folders = tools if target.kind == "EXECUTABLE" else self.by_folder
                folders.setdefault(os.path.dirname(path), set()).add(name)
        # A program that compiles a library's source beside its own (a build tool) does not own the
        # library's folder.
        for folder, names in tools.items():
            self.by_folder.setdefault(folder, names)
        self.reach_cache = {}

    def of(self, path):
        """The targets owning a file outside tests/ (empty when none). A header goes with the
        targets of its folder and those that compile its source; a file in a folder no target owns
        goes with the nearest folder above it that one does."""
        if path in self.by_file:
            return self.by_file[path]
        stem = os.path.splitext(path)[0]
        beside = set().union(*(self.by_file.get(stem + suffix, set()) for suffix in (".cpp", ".cc")))
        return self.of_folder(os.path.dirname(path)) | beside

    def of_folder(self, folder):
        """The targets owning a folder: its own, else those of the nearest folder above it below
        the checkout's top folders (a new folder of v/ or app/ is no part of another target)."""
        while True:
            if folder in self.by_folder:
                return self.by_folder[folder]
            name = os.path.basename(folder)
            if name in self.targets:
                return {name}
            parent = os.path.dirname(folder)
            if parent == folder or os.path.dirname(parent) == self.checkout or parent == self.checkout:
                return set()
            folder = parent

    def test_binaries(self, path):
        """The targets that compile a file under tests/; for a header of test code, those that
        compile the tests of its folder."""
        if path in self.by_file or not path.endswith((".h", ".hpp", ".inl")):
            return self.by_file.get(path, set())
        return self.by_folder.get(os.path.dirname(path), set())

    def mirrored(self, path):
        """The path a file under tests/ stands for (tests/src/model/X -> src/model/X), or None."""
        relative = os.path.relpath(path, self.checkout).split(os.sep)
        if relative[0] != "tests" or len(relative) < 3:
            return None
        return os.path.join(self.checkout, *relative[1:])

    def reach(self, name):
        """The targets whose headers a target may include: itself, what it links, and what those
        pass on to their users (their PUBLIC and INTERFACE links), transitively."""
        if name in self.reach_cache:
            return self.reach_cache[name]
        found = {name}
        pending = [(name, True)]
        while pending:
            current, direct = pending.pop()
            target = self.targets.get(current)
            if not target:
                continue
            for scope, link in target.links:
                link = self.aliases.get(link, link)
                if link in found or (not direct and scope == "PRIVATE"):
                    continue
                found.add(link)
                pending.append((link, False))
        self.reach_cache[name] = found
        return found


# --- The check


def sources(root):
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(name for name in subfolders if name not in ("build", "data", "corpus"))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(folder, name)


def resolve(checkout, includer, spelled, angled=False):
    """The file of ours an include names, or None. An include in angle brackets is not looked up
    in the includer's own folder, as the compiler does not."""
    bases = [] if angled else [os.path.dirname(includer)]
    for base in bases + [os.path.join(checkout, root) for root in INCLUDE_ROOTS]:
        path = os.path.normpath(os.path.join(base, spelled))
        if os.path.isfile(path):
            return path
    return None


def includes(checkout, includer, text):
    """(as written, file of ours) for each include of ours in text, quoted or in angle brackets; an
    include in angle brackets that resolves to no file of ours is a system or dependency header."""
    found = []
    for match in re.finditer(f"{INCLUDE.pattern}|{ANGLED.pattern}", text, re.MULTILINE):
        quoted, angled = match.group(1), match.group(2)
        included = resolve(checkout, includer, quoted or angled, angled=bool(angled))
        if included is not None:
            found.append((f'"{quoted}"' if quoted else f"<{angled}>", included))
    return found


def check(checkout):
    """(problems, uses): each problem a line; uses maps each includer's targets to the targets it
    includes from."""
    layers = read_layers(checkout)
    reader = CMakeReader(checkout)
    targets = reader.run()
    owners = Owners(checkout, targets, reader.aliases, reader.fronts)
    problems = []
    uses = {}

    src = os.path.join(checkout, "src")
    for name in sorted(os.listdir(src)) if os.path.isdir(src) else []:
        if os.path.isdir(os.path.join(src, name)) and name not in layers:
            problems.append(f"src/{name}: folder is not a layer of {LAYER_FILE}")
    for layer in layers:
        if f"zb_{layer}" not in targets:
            problems.append(f"{LAYER_FILE}: layer {layer} has no library zb_{layer}")
    framework = os.path.join(checkout, "v")
    if os.path.isfile(os.path.join(checkout, FRAMEWORK_LAYER_FILE)):
        framework_layers = read_layers(checkout, FRAMEWORK_LAYER_FILE, r"v_[a-z0-9_]+")
        for name in sorted(os.listdir(framework)):
            if os.path.isdir(os.path.join(framework, name)) and name not in framework_layers \
                    and name not in targets:
                problems.append(f"v/{name}: folder is not a layer of {FRAMEWORK_LAYER_FILE}")
        for layer in framework_layers:
            if not os.path.isdir(os.path.join(framework, layer)) or \
                    not owners.of_folder(os.path.join(framework, layer)):
                problems.append(f"{FRAMEWORK_LAYER_FILE}: layer {layer} has no library")

    for top in CHECKED:
        for path in sources(os.path.join(checkout, top)):
            shown = os.path.relpath(path, checkout)
            mirror = owners.mirrored(path)
            in_tests = top == "tests"
            own = owners.of(mirror) if mirror else owners.by_file.get(path, set()) if in_tests else owners.of(path)
            allowed = set()
            for name in own | (owners.test_binaries(path) if in_tests else set()):
                allowed |= owners.reach(name)
            with open(path, encoding="utf-8", errors="replace") as handle:
                text = handle.read()
            if top == "src" and own:
                code = COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text)
                for pattern, what, instead in BY_HAND:
                    for match in pattern.finditer(code):
                        line = code.count("\n", 0, match.start()) + 1
                        problems.append(f"{shown}:{line}: {what}; {instead}")
            if top == "src" and own and not own & set(COMPOSITION_ROOT):
                for match in APP_INSTANCE.finditer(code):
                    line = code.count("\n", 0, match.start()) + 1
                    problems.append(f"{shown}:{line}: asks for the application object "
                                    f"(v::App::GetInstance()), which only the shell may")
                layer = os.path.relpath(path, src).split(os.sep)[0]
                for pattern, what, still in RETIRED_SLOTS:
                    if layer in still:
                        continue
                    for match in pattern.finditer(code):
                        line = code.count("\n", 0, match.start()) + 1
                        problems.append(f"{shown}:{line}: reaches {what} through its process-wide slot "
                                        f"({match.group(0).rstrip('( ')}), which this layer no longer may")
            for spelled, included in includes(checkout, path, text):
                relative = os.path.relpath(included, checkout)
                if relative.startswith("tests" + os.sep):
                    if top in PRODUCT:
                        problems.append(f"{shown}: includes test code {spelled}")
                        continue
                    included_mirror = owners.mirrored(included)
                    theirs = owners.of(included_mirror) if included_mirror else set()
                else:
                    theirs = owners.of(included)
                if not own or not theirs or theirs & own:
                    continue
                uses.setdefault(" ".join(sorted(own)) or shown, set()).update(theirs)
                if not theirs & allowed:
                    names = " or ".join(sorted(theirs))
                    mine = " or ".join(sorted(own))
                    problems.append(f"{shown}: includes {spelled} ({relative}, of {names}), "
                                    f"which {mine} does not link")
                elif (os.path.basename(os.path.dirname(included)) == NATIVE
                      and relative.startswith("v" + os.sep) and top in PRODUCT and top != "v"
                      and not own & set(COMPOSITION_ROOT)):
                    problems.append(f"{shown}: includes the platform back end {spelled}, private "
                                    f"to the framework and the composition root")
    problems += unowned(checkout, owners)
    return problems, uses


def unowned(checkout, owners):
    """A file of ours that no target owns, wherever it lies: a source no build file lists, a header
    in no target's folder (directly in src/, or in a new top-level folder). Such a file compiles
    unchecked, or not at all."""
    problems = []
    for top in sorted(os.listdir(checkout)):
        if top.startswith((".", "build")) or not os.path.isdir(os.path.join(checkout, top)):
            continue
        for folder, subfolders, files in os.walk(os.path.join(checkout, top)):
            subfolders[:] = sorted(name for name in subfolders
                                   if name not in ("build", "data", "corpus", "node_modules"))
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES + (".c",)):
                    continue
                path = os.path.join(folder, name)
                if path in owners.by_file:
                    continue
                header = name.endswith((".h", ".hpp", ".inl"))
                mirror = owners.mirrored(path) if top == "tests" else None
                if top == "tests" and header:
                    # Test code of a folder, or shared by every test binary (tests/ itself).
                    if folder == os.path.join(checkout, "tests") or owners.test_binaries(path) or \
                            (mirror and owners.of(mirror)):
                        continue
                elif mirror and name.endswith("_test.cpp") and owners.of(mirror):
                    continue  # a test binary takes every test of the folders it mirrors
                elif header and owners.of(path):
                    continue
                shown = os.path.relpath(path, checkout)
                problems.append(f"{shown}: no target owns this file" if header else
                                f"{shown}: no target builds this file")
    return problems


def report(check, problems, subject, fine):
    """Prints the problems of a check, or that it found none; the exit status."""
    for problem in problems:
        print(f"{check}: {problem}", file=sys.stderr)
    if problems:
        print(f"{check}: {len(problems)} problem(s) with {subject}", file=sys.stderr)
        return 1
    print(f"{check}: {fine}")
    return 0


def main():
    checkout = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    problems, uses = check(os.path.abspath(checkout))
    for user in sorted(uses):
        print(f"{user}: {' '.join(sorted(uses[user]))}")
    return report("layering", problems, "the layers", "every include is of a target its includer links")


if __name__ == "__main__":
    sys.exit(main())

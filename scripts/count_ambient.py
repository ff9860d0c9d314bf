#!/usr/bin/env python3
"""Counts the program's ambient state: what a piece of code reaches without being handed it.

- accessor calls: each call of a process-wide accessor (the application's slots and singletons,
  the framework's singletons, listed in ACCESSORS; the icon face looked up by name, in
  NAMED_ACCESSORS) in the layers below the shell, per accessor;
- mutable globals: variables at namespace scope (file globals, static members' definitions) that
  are not constant;
- function statics: `static` variables inside a function body, all and the mutable ones;
- install slots: static member functions named Install* or Set* whose body stores into a mutable
  global of its file.

Each figure is given for the layers below the shell (src/ without src/shell), for the shell and
for the framework (v/). The scan is lexical: comments, strings and preprocessor lines are
dropped, and braces are classed as namespace, class, function or initializer by the words before
them; it is a measure to compare before and after, not a compiler.

Usage: scripts/count_ambient.py [checkout] [--list]    (--list prints each finding)
"""

import os
import re
import sys

SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
ACCESSORS = {
    "ZBEditorHost::Get()": r"\bZBEditorHost::Get\s*\(\s*\)",
    "ZBControlEnvironment::Get()": r"\bZBControlEnvironment::Get\s*\(\s*\)",
    "ZBDocumentEnvironment::GetActive()": r"\bZBDocumentEnvironment::GetActive\s*\(\s*\)",
    "ZBConnections::Instance()": r"\bZBConnections::Instance\s*\(\s*\)",
    "gConnections": r"\bgConnections\b",
    "renderer (ZBControlRenderer::GetInstance())": r"\bZB(?:Basic)?ControlRenderer(?:<[^>]*>)?::GetInstance\s*\(",
    "pointer handler (ZBControlPointerHandler::GetInstance())": r"\bZBControlPointerHandler::GetInstance\s*\(",
    "loader (ZBDocumentLoader::GetInstance())": r"\bZBDocumentLoader::GetInstance\s*\(",
    "legacy loader (ZBDocumentLoaderLegacy::GetInstance())": r"\bZBDocumentLoaderLegacy::GetInstance\s*\(",
    "motion sensor (ZBMotionSensor::GetInstance())": r"\bZBMotionSensor::GetInstance\s*\(",
    "installs (ZBControlEnvironment/ZBEditorHost::Install)": r"\b(?:ZBControlEnvironment|ZBEditorHost)::Install\s*\(",
    "message menus (ZBMessageMenus::Install)": r"\bZBMessageMenus::Install\s*\(",
    "pointer source (ZBPointerSource::Get/Install)": r"\bZBPointerSource::(?:Get|Install)\s*\(",
    # The framework's own singletons, as the application reaches them.
    "style table (v::GUIStyle::Get())": r"\bGUIStyle::Get\s*\(",
    "resources (v::Resources::GetInstance())": r"(?<!Graphics2D)\bResources::GetInstance\s*\(",
    "2D resources (v::Graphics2DResources::GetInstance())": r"\bGraphics2DResources::GetInstance\s*\(",
    "texture helper (v::TextureUtil::GetInstance())": r"\bTextureUtil::GetInstance\s*\(",
}
# Accessors recognised by a string they pass (read with the strings kept, the comments dropped).
NAMED_ACCESSORS = {
    "icon font looked up by its face's name": r'\bFindFont\s*\(\s*"IcoMoonFree"\s*\)',
}
COMMENTS = re.compile(r'//[^\n]*|/\*.*?\*/', re.DOTALL)
AREAS = (("below the shell", "src", ("shell",)), ("shell", os.path.join("src", "shell"), ()),
         ("framework", "v", ()))
NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|^[ \t]*#[^\n]*(?:\\\n[^\n]*)*',
                   re.DOTALL | re.MULTILINE)
NOT_A_VARIABLE = re.compile(r"^\s*(?:using|typedef|template|class|struct|union|enum|friend|"
                            r"static_assert|namespace|return|extern\s+template)\b")
WORD = re.compile(r"[A-Za-z_]\w*")


def blank(text):
    """The text with comments, strings, characters and preprocessor lines blanked, lines kept."""
    def keep_lines(match):
        chunk = match.group(0)
        if chunk.startswith('"'):
            return '""'
        if chunk.startswith("'"):
            return "' '"
        return "\n" * chunk.count("\n")
    text = re.sub(r'R"([^(\s]*)\((?:.|\n)*?\)\1"', lambda m: '""' + "\n" * m.group(0).count("\n"), text)
    return NOISE.sub(keep_lines, text)


def without_template_arguments(declaration):
    """The declaration with its template arguments dropped, innermost first: the parentheses of
    std::function<void(int)> are no function's."""
    while re.search(r"<[^<>]*>", declaration):
        declaration = re.sub(r"<[^<>]*>", "", declaration)
    return declaration


def is_mutable(declaration):
    """Whether a declaration (the words before any initializer) declares something writable: a
    const after the last '*' or '&', or anywhere when there is none, makes it constant."""
    if re.search(r"\bconstexpr\b|\bconstinit\s+const\b", declaration):
        return False
    declaration = without_template_arguments(declaration)
    tail = re.split(r"[*&]", declaration)[-1]
    return not re.search(r"\bconst\b", tail)


def declared_name(declaration):
    words = WORD.findall(re.sub(r"\[[^\]]*\]", "", declaration))
    return words[-1] if words else "?"


def head(statement):
    """The declaration part of a statement: the words before its initializer."""
    depth = 0
    for index, char in enumerate(statement):
        if char in "<(":
            depth += 1
        elif char in ">)":
            depth -= 1
        elif char in "={" and depth <= 0:
            return statement[:index]
    return statement


def is_initialized(statement):
    """Whether a '=' before the first parenthesis (template arguments and operator names aside) makes
    the brace that ends the statement an initializer's, as of `auto f = [](int x) {`."""
    before = without_template_arguments(statement).split("(")[0]
    return "=" in re.sub(r"\boperator\s*[^\s\w(]*", "", before)


def scan(text):
    """(globals, statics, functions): globals and statics as (line, name, mutable); functions as
    (name, body) of each function defined at namespace scope."""
    code = blank(text)
    globals_, statics, functions = [], [], []
    scopes = []  # 'n' namespace, 'c' class, 'f' function, 'i' initializer
    start = 0  # where the current statement begins
    function_start = None
    function_name = None
    for index, char in enumerate(code):
        if char not in "{};":
            continue
        statement = code[start:index]
        inside = scopes[-1] if scopes else "n"
        if char == "{":
            if inside in ("f", "i"):
                if inside == "f" and re.match(r"\s*static\b", statement):
                    record_static(code, start, statement, statics)
                scopes.append(inside)
                if inside == "f":
                    start = index + 1
                continue
            if re.search(r"\bnamespace\b|\bextern\s*$", statement) or re.search(r'\bextern\s*""\s*$', statement):
                scopes.append("n")
            elif re.search(r"\b(?:class|struct|union|enum)\b", statement) and "(" not in head(statement) \
                    and "=" not in statement:
                scopes.append("c")
            elif "(" in without_template_arguments(statement) and not is_initialized(statement):
                scopes.append("f")
                if inside == "n":
                    function_start = index
                    names = re.findall(r"([A-Za-z_][\w:~]*)\s*\(", statement)
                    function_name = names[0] if names else "?"
                start = index + 1
                continue
            else:
                scopes.append("i")
                continue  # the statement goes on after the initializer
            start = index + 1
        elif char == "}":
            closed = scopes.pop() if scopes else "n"
            if closed == "i":
                continue
            if closed == "f" and (not scopes or scopes[-1] == "n") and function_start is not None:
                functions.append((function_name, code[function_start:index]))
                function_start = None
            start = index + 1
        else:  # ';'
            if inside == "i":
                continue
            if inside == "n" and statement.strip() and not NOT_A_VARIABLE.match(statement):
                declaration = head(statement)
                plain = without_template_arguments(declaration)
                is_function = "(" in plain and re.search(r"\w\s*\(", plain)
                if not is_function and WORD.search(declaration) and len(WORD.findall(declaration)) >= 2:
                    if not re.search(r"\bextern\b", declaration):
                        globals_.append((code.count("\n", 0, start + len(statement) - len(statement.lstrip())) + 1,
                                         declared_name(declaration), is_mutable(declaration)))
            elif inside == "f" and re.match(r"\s*static\b", statement):
                record_static(code, start, statement, statics)
            start = index + 1
    return globals_, statics, functions


def record_static(code, start, statement, statics):
    declaration = head(statement)
    line = code.count("\n", 0, start + len(statement) - len(statement.lstrip())) + 1
    statics.append((line, declared_name(declaration), is_mutable(declaration)))


def files(checkout, folder, skipped):
    root = os.path.join(checkout, folder)
    for base, subfolders, names in os.walk(root):
        if base == root:
            subfolders[:] = [name for name in subfolders if name not in skipped]
        subfolders[:] = sorted(name for name in subfolders if name not in ("build", "data", "corpus"))
        for name in sorted(names):
            if name.endswith(SUFFIXES):
                yield os.path.join(base, name)


def count(checkout):
    """{area: {figure: [findings]}}, each finding a 'path:line: what' text."""
    result = {}
    for area, folder, skipped in AREAS:
        figures = {name: [] for name in list(ACCESSORS) + list(NAMED_ACCESSORS)}
        figures.update({"mutable globals": [], "function statics": [], "mutable function statics": [],
                        "install slots": []})
        for path in files(checkout, folder, skipped):
            shown = os.path.relpath(path, checkout)
            with open(path, encoding="utf-8", errors="replace") as handle:
                text = handle.read()
            code = blank(text)
            for name, pattern in ACCESSORS.items():
                for match in re.finditer(pattern, code):
                    figures[name].append(f"{shown}:{code.count(chr(10), 0, match.start()) + 1}")
            commented = COMMENTS.sub(lambda m: "\n" * m.group(0).count("\n"), text)
            for name, pattern in NAMED_ACCESSORS.items():
                for match in re.finditer(pattern, commented):
                    figures[name].append(f"{shown}:{commented.count(chr(10), 0, match.start()) + 1}")
            globals_, statics, functions = scan(text)
            mutable_globals = set()
            for line, name, mutable in globals_:
                if mutable:
                    mutable_globals.add(name.split("::")[-1])
                    figures["mutable globals"].append(f"{shown}:{line}: {name}")
            for line, name, mutable in statics:
                figures["function statics"].append(f"{shown}:{line}: {name}")
                if mutable:
                    figures["mutable function statics"].append(f"{shown}:{line}: {name}")
            # Functions of the file that hand out a mutable static of their own.
            holders = set()
            for name, body in functions:
                for statement in re.findall(r"(?:^|[;{}])\s*(static\b[^;{]*)", body):
                    if is_mutable(head(statement)) and "(" not in head(statement):
                        holders.add(name.split("::")[-1])
            for name, body in functions:
                last = name.split("::")[-1]
                if "::" not in name or not re.fullmatch(r"Install\w*|Set\w*", last):
                    continue
                stored = [g for g in mutable_globals if re.search(rf"\b{re.escape(g)}\s*=[^=]", body)]
                stored += [f"{h}()" for h in holders if re.search(rf"\b{re.escape(h)}\(\)\s*(?:=[^=]|\.)", body)]
                if stored:
                    figures["install slots"].append(f"{shown}: {name} -> {', '.join(sorted(stored))}")
        result[area] = figures
    return result


def main():
    arguments = [a for a in sys.argv[1:] if a != "--list"]
    listing = "--list" in sys.argv[1:]
    checkout = arguments[0] if arguments else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    result = count(os.path.abspath(checkout))
    for area, figures in result.items():
        print(f"{area}:")
        accessor_total = sum(len(figures[name]) for name in list(ACCESSORS) + list(NAMED_ACCESSORS))
        for name, findings in figures.items():
            print(f"  {len(findings):5d}  {name}")
            if listing:
                for finding in findings:
                    print(f"           {finding}")
        print(f"  {accessor_total:5d}  accessor calls in all")
    return 0


if __name__ == "__main__":
    sys.exit(main())

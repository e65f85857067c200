#!/usr/bin/env python3
"""Writes engine/ops/dispatch/item_table.inc and docs/items.md from engine/ops/dispatch/items.txt.

engine/ops/dispatch/items.txt is the one description of CDFlib's items: per item its code,
name, subject and, per function code that serves it, the arguments in order (the
argument words the dispatcher reads are their count), what it does and its
statuses; and a line per convenience function. See the comment at its top for the
format.

    scripts/gen_items.py            rewrite both files
    scripts/gen_items.py --check    fail (exit 1) when either file is not current
    scripts/gen_items.py --root DIR  work on the tree at DIR instead of this one

The check also compares the item codes and names with include/cdf.h and asks for a
line for every function of the header's convenience section. Python 3, standard
library only.
"""

import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join("engine", "ops", "dispatch", "items.txt")
TABLE = os.path.join("engine", "ops", "dispatch", "item_table.inc")
DOC = os.path.join("docs", "items.md")
HEADER = os.path.join("include", "cdf.h")

# Function codes in the order of the table's columns.
FUNCTIONS = ["create", "open", "delete", "close", "select", "confirm", "get", "put", "save"]
FN_NAME = {f: "FN_" + f.upper() for f in FUNCTIONS}
DIRECTIONS = ("in", "out", "in/out")


class DataError(Exception):
    pass


class Fn:
    def __init__(self, function):
        self.function = function
        self.does = []
        self.args = []  # (direction, ctype, name, meaning)
        self.statuses = []  # tokens; a "k:" prefix limits one to the members of kind k...


class Item:
    def __init__(self, members, line):
        self.members = members  # [(code, name)]
        self.kinds = [""] * len(members)
        self.subject = None
        self.about = []
        self.fns = []
        self.line = line


class Func:
    def __init__(self, name, line):
        self.name = name
        self.group = None
        self.does = []
        self.current = []
        self.frees = []
        self.line = line


def parse(text):
    subjects, texts, items, funcs = [], {}, [], []
    groups = []
    item = fn = func = None
    in_text = None
    for number, raw in enumerate(text.splitlines(), 1):
        def fail(message):
            raise DataError("%s:%d: %s" % (DATA, number, message))

        if in_text is not None:
            if raw.strip() == "end text":
                in_text = None
            else:
                texts[in_text].append(raw)
            continue
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        word, _, rest = line.partition(" ")
        rest = rest.strip()
        if word == "begin":
            kind, _, name = rest.partition(" ")
            if kind != "text" or not name:
                fail("expected 'begin text NAME'")
            in_text = name.strip()
            texts[in_text] = []
        elif word == "subject":
            if item is not None:
                item.subject = rest
                continue
            key, _, title = rest.partition("|")
            subjects.append((key.strip(), title.strip()))
        elif word == "group":
            key, _, title = rest.partition("|")
            groups.append((key.strip(), title.strip()))
        elif word == "item":
            item, fn, func = Item([], number), None, None
            for member in rest.split("&"):
                parts = member.split()
                if len(parts) != 2 or not parts[0].isdigit():
                    fail("expected 'item CODE NAME [& CODE NAME]...'")
                item.members.append((int(parts[0]), parts[1]))
            item.kinds = [""] * len(item.members)
            items.append(item)
        elif word == "kinds":
            if item is None or len(rest.split()) != len(item.members):
                fail("'kinds' needs one word per member of the item")
            item.kinds = rest.split()
        elif word == "about":
            if item is None:
                fail("'about' outside an item")
            item.about.append(rest)
        elif word == "fn":
            if item is None or rest not in FUNCTIONS:
                fail("'fn' needs an item and one of " + ", ".join(FUNCTIONS))
            if any(f.function == rest for f in item.fns):
                fail("function code given twice")
            fn = Fn(rest)
            item.fns.append(fn)
        elif word == "does":
            if func is not None:
                func.does.append(rest)
            elif fn is not None:
                fn.does.append(rest)
            else:
                fail("'does' outside a function code or a function")
        elif word == "arg":
            if fn is None:
                fail("'arg' outside a function code")
            fields = [f.strip() for f in rest.split("|")]
            if len(fields) != 4 or fields[0] not in DIRECTIONS or not all(fields):
                fail("expected 'arg in|out|in/out | C type | name | meaning'")
            fn.args.append(tuple(fields))
        elif word == "status":
            if fn is None:
                fail("'status' outside a function code")
            fn.statuses.extend(t.strip() for t in rest.split(";") if t.strip())
        elif word == "func":
            item, fn, func = None, None, Func(rest, number)
            funcs.append(func)
        elif word == "in":
            if func is None:
                fail("'in' outside a function")
            func.group = rest
        elif word == "current":
            if func is None:
                fail("'current' outside a function")
            func.current.append(rest)
        elif word == "frees":
            if func is None:
                fail("'frees' outside a function")
            func.frees.append(rest)
        else:
            fail("unknown word '%s'" % word)
    if in_text is not None:
        raise DataError("%s: text '%s' not ended" % (DATA, in_text))
    return subjects, groups, texts, items, funcs


def subst(text, kind, index):
    """A text for one member: {k} is its kind word ("_" read as a blank), and {a~b~c}
    the member's own of the alternatives (by its place in the item line)."""
    text = text.replace("{k}", kind.replace("_", " "))
    return re.sub(r"\{([^{}]*~[^{}]*)\}", lambda m: m.group(1).split("~")[index], text)


# Status tags: the members an "r:", "z:" or "g:" status belongs to, by name.
TAGS = {"r": ("IT_RVAR", "IT_RENTRY"), "z": ("IT_ZVAR", "IT_ZENTRY"), "g": ("IT_GENTRY", "IT_GRENTRY")}


def member_statuses(tokens, name):
    out = []
    for token in tokens:
        m = re.match(r"([a-z]):(.*)", token)
        if m:
            if not name.startswith(TAGS[m.group(1)]):
                continue
            token = m.group(2).strip()
        out.append(token)
    return out


def expand(items):
    """One row per item code: (code, name, (kind, index), item)."""
    rows = []
    for item in items:
        for index, ((code, name), kind) in enumerate(zip(item.members, item.kinds)):
            rows.append((code, name, (kind, index), item))
    rows.sort(key=lambda r: r[0])
    return rows


def header_items(header):
    return {int(code): name for name, code in re.findall(r"#define\s+(IT_\w+)\s+(\d+)L", header)}


def header_status_names(header):
    return set(re.findall(r"#define\s+(\w+)\s+\(\(CDFstatus\)", header))


def header_functions(header, convenience_only=False):
    """The header's declarations (or only the convenience section's): name -> prototype."""
    if convenience_only:
        start = header.index("/* ---- engine: convenience functions ---- */")
        end = header.index("/* ---- convenience: end ---- */")
        header = header[start:end]
    protos = {}
    for m in re.finditer(r"CDF_EXPORT\s+([^;]*?)\s*;", header, re.S):
        proto = " ".join(m.group(1).split())
        name = re.search(r"(\w+)\s*\(", proto).group(1)
        protos[name] = proto
    return protos


def validate(subjects, groups, items, funcs, header):
    problems = []
    keys = {k for k, _ in subjects}
    statuses = header_status_names(header) | {"CDF_OK"}
    for item in items:
        if item.subject not in keys:
            problems.append("item %s: unknown subject %r" % (item.members[0][1], item.subject))
        for fn in item.fns:
            for token in fn.statuses:
                m = re.match(r"([a-z]):", token)
                if m and m.group(1) not in TAGS:
                    problems.append("item %s: %s: unknown tag %s" % (item.members[0][1], fn.function, token))
                name = re.sub(r"^[a-z]:", "", token).split()[0]
                if name not in statuses:
                    problems.append("item %s: %s: unknown status %s" % (item.members[0][1], fn.function, name))
    rows = expand(items)
    codes = [r[0] for r in rows]
    if len(set(codes)) != len(codes):
        problems.append("an item code is described twice")
    declared = header_items(header)
    described = {r[0]: r[1] for r in rows}
    if declared != described:
        for code in sorted(set(declared) | set(described)):
            if declared.get(code) != described.get(code):
                problems.append("item %d: %s in %s, %s here" % (code, declared.get(code), HEADER, described.get(code)))
    protos = header_functions(header)
    named = [f.name for f in funcs]
    gkeys = {k for k, _ in groups}
    for f in funcs:
        if f.name not in protos:
            problems.append("function %s is not declared in %s" % (f.name, HEADER))
        if f.group not in gkeys:
            problems.append("function %s: unknown group %r" % (f.name, f.group))
    for name in header_functions(header, convenience_only=True):
        if name not in named:
            problems.append("function %s of %s has no line" % (name, HEADER))
    return problems


def render_table(items):
    out = [
        "// Generated by scripts/gen_items.py from engine/ops/dispatch/items.txt; edit that file and",
        "// run the script. For every item code, the number of argument words it takes under",
        "// each function code (-1: not served there).",
        "// Columns: code, name, create, open, delete, close, select, confirm, get, put, save.",
    ]
    for code, name, _, item in expand(items):
        words = []
        for f in FUNCTIONS:
            fn = next((x for x in item.fns if x.function == f), None)
            words.append("-1" if fn is None else str(len(fn.args)))
        out.append('CDF_ITEM_ROW(%d, "%s", %s)' % (code, name, ", ".join(words)))
    return "\n".join(out) + "\n"


def md_escape(text):
    return text.replace("|", "\\|")


def anchor(name):
    return name.lower()


def call_form(function, name, args):
    """The item as it stands in a CDFlib list: an output through a pointer is passed as &name."""
    words = [FN_NAME[function], name]
    for direction, ctype, arg, _ in args:
        by_address = direction == "out" and ctype.endswith("*") and not ctype.startswith("void")
        words.append("&" + arg if by_address else arg)
    return ", ".join(words)


def render_doc(subjects, groups, texts, items, funcs, header):
    out = ["<!-- Generated by scripts/gen_items.py from engine/ops/dispatch/items.txt: edit that file and run",
           "     the script; CTest's items_reference test fails while this file is not current. -->", ""]
    out += texts.get("intro", [])
    out += ["", "## Items by subject", ""]
    for key, title in subjects:
        members = [r for r in expand(items) if r[3].subject == key]
        out.append("- [%s](#%s): %s" % (title, "s-" + key,
                                         ", ".join("[`%s`](#%s)" % (r[1], anchor(r[1])) for r in members)))
    out += ["", "## Items by function code", "",
            "Each item with the number of argument words it takes after its code.", ""]
    for f in FUNCTIONS:
        served = [(r[1], len(fn.args)) for r in expand(items) for fn in r[3].fns if fn.function == f]
        out.append("- `%s` (%d item%s): %s" % (FN_NAME[f], len(served), "" if len(served) == 1 else "s",
                                            ", ".join("[`%s`](#%s) %d" % (n, anchor(n), w) for n, w in served)))
    out.append("")
    for key, title in subjects:
        out += ['<a id="s-%s"></a>' % key, "", "## " + title, ""]
        out += texts.get("subject-" + key, [])
        if texts.get("subject-" + key):
            out.append("")
        for code, name, kind, item in [r for r in expand(items) if r[3].subject == key]:
            out += ['<a id="%s"></a>' % anchor(name), "", "### `%s` (%d)" % (name, code), ""]
            about = " ".join(subst(a, *kind) for a in item.about)
            served = ", ".join("`%s`" % FN_NAME[f.function] for f in item.fns)
            out += [about + " Served by " + served + ".", ""]
            for fn in item.fns:
                args = [tuple(subst(x, *kind) for x in a) for a in fn.args]
                out.append("**`%s`** `%s`%s" % (FN_NAME[fn.function], call_form(fn.function, name, args),
                                              " (no arguments)" if not args else ""))
                out.append("")
                does = " ".join(subst(d, *kind) for d in fn.does)
                if does:
                    out += [does, ""]
                if args:
                    out += ["| # | | C type | argument | meaning |", "|---|---|---|---|---|"]
                    for i, (direction, ctype, arg, meaning) in enumerate(args, 1):
                        out.append("| %d | %s | `%s` | `%s` | %s |" % (i, direction, md_escape(ctype), arg,
                                                                   md_escape(meaning)))
                    out.append("")
                sts = [subst(t, *kind) for t in member_statuses(fn.statuses, name)]
                if sts:
                    out += ["Statuses: " + ", ".join(_status(s) for s in sts) + ".", ""]
    out += texts.get("convenience", [])
    out.append("")
    protos = header_functions(header)
    for gkey, gtitle in groups:
        members = [f for f in funcs if f.group == gkey]
        if not members:
            continue
        out += ["### " + gtitle, "", "| function | what it does | leaves current | caller frees |",
                "|---|---|---|---|"]
        for f in members:
            out.append("| `%s` | %s | %s | %s |" % (
                md_escape(protos.get(f.name, f.name)), md_escape(" ".join(f.does)),
                md_escape(" ".join(f.current) or "-"), md_escape(" ".join(f.frees) or "nothing")))
        out.append("")
    out += texts.get("end", [])
    while out and out[-1] == "":
        out.pop()
    return "\n".join(out) + "\n"


def _status(token):
    name, _, rest = token.partition(" ")
    return "`%s`%s" % (name, " " + rest if rest else "")


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def main():
    global ROOT
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="fail when a generated file is not current")
    parser.add_argument("--root", default=ROOT, help="the source tree (default: the one holding this script)")
    options = parser.parse_args()
    ROOT = options.root
    try:
        subjects, groups, texts, items, funcs = parse(read(DATA))
    except DataError as e:
        print(e, file=sys.stderr)
        return 1
    header = read(HEADER)
    problems = validate(subjects, groups, items, funcs, header)
    if problems:
        for p in problems:
            print("%s: %s" % (DATA, p), file=sys.stderr)
        return 1
    outputs = {TABLE: render_table(items), DOC: render_doc(subjects, groups, texts, items, funcs, header)}
    stale = []
    for path, content in outputs.items():
        full = os.path.join(ROOT, path)
        current = None
        if os.path.exists(full):
            with open(full, encoding="utf-8") as f:
                current = f.read()
        if current == content:
            continue
        if options.check:
            stale.append(path)
        else:
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(content)
            print("wrote " + path)
    if stale:
        for path in stale:
            print("%s is not current: run scripts/gen_items.py" % path, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

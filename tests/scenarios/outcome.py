"""Reading what a launcher run left: its message boxes, the calls the recording programs
noted, and registry files in the regedit text format."""

import re

UTF16_BOM = b"\xff\xfe"


def decoded(data):
    """Bytes a program wrote or a registry export: text without carriage returns."""
    if data.startswith(UTF16_BOM):
        text = data[2:].decode("utf-16-le", errors="replace")
    else:
        text = data.decode("utf-8", errors="replace")
    return text.replace("\r", "")


def boxes_shown(err):
    """Each box the launcher printed, as "caption: first line -> answer"."""
    boxes = []
    lines = err.split("\n")
    at = 0
    while at < len(lines):
        line = lines[at]
        at += 1
        if not line.startswith("[message box] "):
            continue
        box = line[len("[message box] "):]
        if at < len(lines) and lines[at].startswith("  "):
            box += ": " + lines[at][2:]
        while at < len(lines) and not lines[at].startswith("  -> "):
            at += 1
        answer = lines[at][len("  -> "):] if at < len(lines) else "(no answer)"
        boxes.append(f"{box} -> {answer}")
        at += 1
    return boxes


def split_windows_command_line(line):
    """The arguments of a command line as a Windows program's runtime splits them."""
    args = []
    at = 0
    while at < len(line):
        while at < len(line) and line[at] in " \t":
            at += 1
        if at >= len(line):
            break
        arg = ""
        quoted = False
        while at < len(line) and (quoted or line[at] not in " \t"):
            if line[at] == "\\":
                slashes = 0
                while at < len(line) and line[at] == "\\":
                    slashes += 1
                    at += 1
                if at < len(line) and line[at] == '"':
                    arg += "\\" * (slashes // 2)
                    if slashes % 2:
                        arg += '"'
                        at += 1
                else:
                    arg += "\\" * slashes
                continue
            if line[at] == '"':
                if quoted and at + 1 < len(line) and line[at + 1] == '"':
                    arg += '"'
                    at += 2
                    continue
                quoted = not quoted
                at += 1
                continue
            arg += line[at]
            at += 1
        args.append(arg)
    return args


def program_name(path):
    return re.split(r"[\\/]", path)[-1]


def call_text(args):
    """A call as the scenarios name it: the program's file name, then the arguments, those
    with blanks or quotes in quotes, their quotes as \"."""
    shown = [program_name(args[0])]
    for arg in args[1:]:
        plain = arg and not any(c in arg for c in ' "')
        shown.append(arg if plain else '"' + arg.replace('"', '\\"') + '"')
    return " ".join(shown)


def parse_reg_text(text):
    """The keys of a regedit text file: {key path: {value name: str or int}}."""
    keys = {}
    values = None
    for line in text.split("\n"):
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            values = keys.setdefault(line[1:-1], {})
            continue
        match = re.match(r'^"((?:[^"\\]|\\.)*)"=(.*)$', line)
        if values is None or not match:
            continue
        name = unescape(match.group(1))
        data = match.group(2)
        if data.startswith("dword:"):
            values[name] = int(data[len("dword:"):], 16)
        elif data.startswith('"') and data.endswith('"'):
            values[name] = unescape(data[1:-1])
        else:
            values[name] = data
    return keys


def unescape(text):
    return re.sub(r"\\(.)", r"\1", text)


def escape(text):
    return text.replace("\\", "\\\\").replace('"', '\\"')


def reg_text(sections):
    """A regedit text file: sections as (key path, {name: str or int}); a key path that
    starts with "-" deletes that key."""
    lines = ["Windows Registry Editor Version 5.00", ""]
    for key, values in sections:
        lines.append(f"[{key}]")
        for name, value in values.items():
            if isinstance(value, int):
                lines.append(f'"{escape(name)}"=dword:{value:08x}')
            else:
                lines.append(f'"{escape(name)}"="{escape(value)}"')
        lines.append("")
    return "\r\n".join(lines) + "\r\n"

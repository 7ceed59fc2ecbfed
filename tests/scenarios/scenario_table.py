"""The scenario table: each [[scenario]] of scenarios.toml, its variants spread into
scenarios of their own, and what one platform says differently merged in."""

import copy
import tomllib

PLATFORMS = ("linux", "windows")

# Every key a scenario may use, with the keys of its tables; anything else is a slip of the
# pen, reported before any scenario runs.
KEYS = {
    "name": None,
    "options": None,
    "answers": None,
    "env": "any",
    "first_copy": None,
    "medium": {"folder": None, "package": None, "files": "any", "programs": None},
    "machine": {"values": "any", "uninstall": None, "system": None, "full_disk": None,
                "raw_lines": None},
    "host": {"status": None, "fault": None, "options": None},
    "search": {"name": None, "networks": None, "host_options": None, "port": None},
    "expect": {
        "status": None, "out": None, "err": None, "no_err": None, "boxes": None,
        "calls": None, "opened": None, "values": "any", "absent_values": None,
        "host_requests": None, "counts": "any", "log": None, "first_status": None,
        "err_lines": None, "host_log": None,
    },
    "skip": None,
    "variants": None,
}


def merged(base, over):
    """Tables merge key by key; anything else in over replaces what base had."""
    result = copy.deepcopy(base)
    for key, value in over.items():
        if isinstance(value, dict) and isinstance(result.get(key), dict):
            result[key] = merged(result[key], value)
        else:
            result[key] = copy.deepcopy(value)
    return result


def unknown_keys(table, allowed, where):
    problems = []
    for key, value in table.items():
        if key in PLATFORMS and where == "":
            problems += unknown_keys(value, allowed, f"{key}.")
            continue
        if key not in allowed:
            problems.append(f"unknown key {where}{key}")
        elif isinstance(allowed[key], dict) and isinstance(value, dict):
            problems += unknown_keys(value, allowed[key], f"{where}{key}.")
    return problems


def load(path):
    """The scenarios in the order of the file, variants spread."""
    with open(path, "rb") as file:
        table = tomllib.load(file)
    scenarios = []
    problems = []
    for entry in table.get("scenario", []):
        name = entry.get("name", "(no name)")
        variants = entry.get("variants", [])
        base = {key: value for key, value in entry.items() if key != "variants"}
        for variant in variants or [{}]:
            scenario = merged(base, variant)
            if variant:
                scenario["name"] = f"{name}: {variant.get('name', '(no name)')}"
            problems += [f"{scenario['name']}: {p}" for p in unknown_keys(scenario, KEYS, "")]
            if "status" not in scenario.get("expect", {}):
                problems.append(f"{scenario['name']}: expect.status is missing")
            scenarios.append(scenario)
    names = [scenario["name"] for scenario in scenarios]
    problems += [f"two scenarios are named {n!r}" for n in set(names) if names.count(n) > 1]
    if problems:
        raise ValueError("\n".join(problems))
    return scenarios


def for_platform(scenario, platform):
    """The scenario as one platform runs it: its own part merged in."""
    mine = scenario.get(platform, {})
    result = merged({k: v for k, v in scenario.items() if k not in PLATFORMS}, mine)
    result["name"] = scenario["name"]
    return result

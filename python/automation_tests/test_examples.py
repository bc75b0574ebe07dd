"""The examples the README shows run and print what it says."""

import os
import re
import subprocess
import sys

import pytest

EXAMPLES = os.path.join(os.path.dirname(__file__), "..", "automation", "examples")
README = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")


@pytest.mark.parametrize("script, expected", [
    ("store_basics.py", [
        "types: 1, objects: 2",
        "red found at 2: size 5, added 2024-05-01 12:30",
        "size now Decimal('12.50')",
        "members: CurrentObjectPropertyCount, GetPropertyByName, GetPropertyName, "
        "GetPropertyValue, Properties, PropertyIndexOf, SetPropertyByName, SetPropertyName, "
        "SetPropertyValue",
        "refused: 0x8002000A",
    ]),
])
def test_an_example_prints_what_the_readme_says(script, expected):
    run = subprocess.run([sys.executable, os.path.join(EXAMPLES, script)],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == expected


def test_the_readmes_python_example_runs_as_shown():
    with open(README, encoding="utf-8") as readme:
        text = readme.read()
    section = text[text.index("\n## Python"):]
    code = re.search(r"```python\n(.*?)```", section, re.S)
    assert code is not None
    run = subprocess.run([sys.executable, "-c", code.group(1)],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == ["1", "5", "0x8002000A"]

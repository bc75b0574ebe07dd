"""Every example, and every Python block of the README, runs as written."""

import pathlib
import re
import runpy

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = sorted((ROOT / "python" / "examples").glob("*.py"))
# The late-bound client's blocks need a registered class: its own tests run them.
README_BLOCKS = [block for block in
                 re.findall(r"```python\n(.*?)```", (ROOT / "README.md").read_text(), re.S)
                 if "import automation" not in block]


@pytest.mark.parametrize("path", EXAMPLES, ids=lambda p: p.name)
def test_example(path):
    runpy.run_path(str(path), run_name="__main__")


@pytest.mark.parametrize("block", README_BLOCKS, ids=lambda b: b.splitlines()[0])
def test_readme_block(block):
    exec(compile(block, "README.md", "exec"), {})


def test_the_readme_has_python_examples():
    assert len(README_BLOCKS) >= 2

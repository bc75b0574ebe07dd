"""The same seeded run of edits through this module and through the C++ API
(tests/driver.cc, its twin) must leave the same store, cursor included."""

import os
import subprocess

import pytest

from random_edits import run


@pytest.mark.parametrize("seed", [1, 2, 3, 42, 2024, 77777])
def test_same_seed_same_store(seed):
    driver = os.environ.get("TAVELIND_DRIVER")
    if not driver:
        pytest.skip("TAVELIND_DRIVER names the C++ driver (CTest sets it)")
    steps = 400
    cxx = subprocess.run([driver, str(seed), str(steps)], check=True, capture_output=True).stdout
    assert run(seed, steps) == cxx.decode("utf-8")

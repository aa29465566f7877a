"""The package as a user gets it: a wheel built offline, installed into a fresh venv, imported."""
import pathlib
import shutil
import subprocess
import sys
import zipfile

import pytest

PROJECT = pathlib.Path(__file__).resolve().parents[1]


@pytest.mark.skipif(shutil.which("cmake") is None, reason="needs cmake")
def test_a_wheel_built_offline_installs_into_a_fresh_venv_and_works_alone(tmp_path):
    subprocess.run([sys.executable, "-m", "build", "--no-isolation", "--wheel", "--outdir", str(tmp_path / "dist"),
                    str(PROJECT)], check=True, capture_output=True)
    (wheel,) = (tmp_path / "dist").glob("zqb-*.whl")
    names = zipfile.ZipFile(wheel).namelist()
    assert {"zqb/__init__.py", "zqb/py.typed", "zqb/_zqb.pyi"} <= set(names)
    (module,) = [name for name in names if name.startswith("zqb/_zqb.") and name.endswith(".so")]

    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", str(venv)], check=True)
    python = venv / "bin" / "python"
    subprocess.run([str(python), "-m", "pip", "install", "--no-index", "--no-deps", "-q", str(wheel)], check=True)
    check = (
        "import sys, zqb\n"
        "assert zqb.__file__.startswith(sys.prefix), zqb.__file__\n"
        "doc = zqb.loads(b'<config>\\r\\n  <server port=\"1\"/>\\r\\n</config>')\n"
        "doc.set('config/server', 'port', '2')\n"
        "print(bytes(doc), zqb.Cipher(b'0123456789abcdef').decrypt(zqb.Cipher(b'0123456789abcdef').encrypt('ok')))\n"
    )
    run = subprocess.run([str(python), "-I", "-c", check], capture_output=True, text=True, cwd=tmp_path)
    assert (run.returncode, run.stderr) == (0, "")
    assert run.stdout == "b'<config>\\r\\n  <server port=\"2\"/>\\r\\n</config>' ok\n"

    # The engine is inside the module: it needs no library of the project, and exports its entry point only.
    installed = next(venv.glob(f"lib/python*/site-packages/{module}"))
    if shutil.which("readelf"):
        dynamic = subprocess.run(["readelf", "-d", "--dyn-syms", "-W", str(installed)], capture_output=True,
                                 text=True, check=True).stdout
        assert "zqbdll" not in dynamic
        exported = {line.split()[-1] for line in dynamic.splitlines()
                    if " GLOBAL " in line and " UND " not in line}
        assert exported == {"PyInit__zqb"}

"""Builds zqb: the extension module zqb._zqb is made by CMake (CMakeLists.txt
beside this file), which compiles the library's engine into it."""
import os
import re
import shlex
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
PROJECT = HERE.parent


def library_version():
    """The version of the library this package is built from."""
    text = (PROJECT / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"project\(zqbdll\s+VERSION\s+([0-9.]+)", text)
    if not found:
        sys.exit(f"no project version in {PROJECT / 'CMakeLists.txt'}: zqb builds inside the library's source tree")
    return found.group(1)


class CMakeBuild(build_ext):
    """Configures and builds the CMake project for each extension."""

    def build_extension(self, ext):
        import pybind11

        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        build = Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(HERE), "-B", str(build), "-Wno-dev",
            "-DCMAKE_BUILD_TYPE=Release",
            f"-DPython_EXECUTABLE={sys.executable}",
            f"-Dpybind11_DIR={pybind11.get_cmake_dir()}",
            f"-DCMAKE_LIBRARY_OUTPUT_DIRECTORY={target.parent}",
            # The key file the library's presets share, so that the package's
            # tokens are those of the checkout's other builds.
            f"-DZQB_DEFAULT_KEY_FILE={PROJECT / 'build' / 'default-key'}",
        ]
        # Further CMake options, for example "-C ~/zqb-key.cmake" for a key of one's own.
        configure += shlex.split(os.environ.get("ZQB_CMAKE_ARGS", ""))
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(min(8, os.cpu_count() or 1))
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "_zqb", "-j", jobs], check=True)
        if not target.exists():
            sys.exit(f"the CMake build made no {target.name} in {target.parent}")


setup(
    version=library_version(),
    ext_modules=[Extension("zqb._zqb", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)

"""Shared fixtures: documents written to a temporary folder."""
import pathlib

import pytest

SETTINGS = (
    b'<?xml version="1.0" encoding="UTF-8"?>\n'
    b"<!-- site settings -->\n"
    b'<config version="3">\n'
    b'  <server host="alpha.example.net" port="8443"/>\n'
    b'  <server host="beta.example.net" port="9000" />\n'
    b"  <users>\n"
    b'    <user name="ann" role="admin"/>\n'
    b'    <user name="bob" role="viewer"></user>\n'
    b"  </users>\n"
    b"  <title>Monthly &amp; quarterly</title>\n"
    b"</config>\n"
)


@pytest.fixture
def settings_file(tmp_path: pathlib.Path) -> pathlib.Path:
    path = tmp_path / "settings.xml"
    path.write_bytes(SETTINGS)
    return path

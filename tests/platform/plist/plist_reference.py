#!/usr/bin/env python3
"""Python's plistlib as the reference for the property-list tests.

  plist_reference.py write binary|xml FILE   writes the tagged value read from stdin to FILE
  plist_reference.py dump FILE               prints the value in FILE (either format) as a tagged value

A tagged value is JSON: {"bool": true}, {"int": "-5"}, {"real": "<IEEE bits, big-endian hex>"},
{"date": "<whole microseconds since 2001-01-01 UTC>"}, {"data": "<hex>"}, {"string": "..."},
{"array": [...]}, {"dict": {"key": value, ...}}. Numbers travel as text so none loses precision;
dates travel in microseconds because that is all plistlib's datetime holds.
"""

import datetime
import json
import plistlib
import struct
import sys

EPOCH = datetime.datetime(2001, 1, 1)
MICROSECOND = datetime.timedelta(microseconds=1)


def from_tagged(node):
    ((kind, content),) = node.items()
    if kind == "bool":
        return content
    if kind == "int":
        return int(content)
    if kind == "real":
        return struct.unpack(">d", bytes.fromhex(content))[0]
    if kind == "date":
        return EPOCH + int(content) * MICROSECOND
    if kind == "data":
        return bytes.fromhex(content)
    if kind == "string":
        return content
    if kind == "array":
        return [from_tagged(item) for item in content]
    if kind == "dict":
        return {key: from_tagged(value) for key, value in content.items()}
    raise ValueError(f"unknown tag {kind}")


def to_tagged(value):
    # bool before int: bool is a subclass of int.
    if isinstance(value, bool):
        return {"bool": value}
    if isinstance(value, int):
        return {"int": str(value)}
    if isinstance(value, float):
        return {"real": struct.pack(">d", value).hex()}
    if isinstance(value, datetime.datetime):
        return {"date": str((value - EPOCH) // MICROSECOND)}
    if isinstance(value, bytes):
        return {"data": value.hex()}
    if isinstance(value, str):
        return {"string": value}
    if isinstance(value, list):
        return {"array": [to_tagged(item) for item in value]}
    if isinstance(value, dict):
        return {"dict": {key: to_tagged(item) for key, item in value.items()}}
    raise TypeError(f"unexpected {type(value).__name__}")


def main(args):
    if len(args) == 3 and args[0] == "write" and args[1] in ("binary", "xml"):
        value = from_tagged(json.loads(sys.stdin.buffer.read().decode("utf-8")))
        fmt = plistlib.FMT_BINARY if args[1] == "binary" else plistlib.FMT_XML
        with open(args[2], "wb") as out:
            plistlib.dump(value, out, fmt=fmt)
        return 0
    if len(args) == 2 and args[0] == "dump":
        with open(args[1], "rb") as source:
            value = plistlib.load(source)
        sys.stdout.write(json.dumps(to_tagged(value)))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/python3
"""Makes the portable zip: one folder holding the given files, every entry with the time of
SOURCE_DATE_EPOCH and fixed permissions, in the order given, so that the same files always
give the same bytes.

    make-zip.py ZIP EPOCH FOLDER FILE=NAME...
"""

import sys
import time
import zipfile


def main():
    out, epoch, folder, *files = sys.argv[1:]
    stamp = time.gmtime(int(epoch))[:6]
    with zipfile.ZipFile(out, "w") as archive:
        entry = zipfile.ZipInfo(folder + "/", stamp)
        entry.external_attr = (0o40755 << 16) | 0x10
        archive.writestr(entry, b"")
        for pair in files:
            path, name = pair.split("=", 1)
            entry = zipfile.ZipInfo(f"{folder}/{name}", stamp)
            entry.external_attr = 0o100644 << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as data:
                archive.writestr(entry, data.read(), compresslevel=9)
    return 0


if __name__ == "__main__":
    sys.exit(main())

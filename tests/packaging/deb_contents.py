#!/usr/bin/env python3
"""Lists the file system tree of a Debian package, one entry a line, read with tarfile from
"dpkg-deb --fsys-tarfile PACKAGE" on standard input:

    KIND MODE UID GID USER GROUP MTIME PATH

KIND is f (file), d (folder), l (link) or o (other); MODE is octal with four digits; PATH
has no leading "./" and folders have no trailing "/"."""
import sys
import tarfile


def kind(member):
    if member.isreg():
        return "f"
    if member.isdir():
        return "d"
    if member.issym() or member.islnk():
        return "l"
    return "o"


def main():
    with tarfile.open(fileobj=sys.stdin.buffer, mode="r|*") as archive:
        for member in archive:
            path = member.name
            if path.startswith("./"):
                path = path[2:]
            path = path.rstrip("/")
            if not path or path == ".":
                continue
            print(f"{kind(member)} {member.mode:04o} {member.uid} {member.gid} "
                  f"{member.uname or '-'} {member.gname or '-'} {int(member.mtime)} {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

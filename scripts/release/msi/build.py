#!/usr/bin/python3
"""Builds the Windows installer from a folder holding charset.exe,
charsetw.exe, README.txt, LICENSE.txt and THIRD-PARTY-NOTICES.txt:

    /usr/bin/python3 scripts/release/msi/build.py VERSION STAGE_DIR OUTPUT.msi

wixl makes the package; then, through libmsi, the folder is added to the
system PATH (and taken out at removal), and the codes and the times wixl
would draw from chance and the clock come from the release: the product
code from the version, the times from SOURCE_DATE_EPOCH, and the package
code from the finished package itself, so the same package always has the
same code and any other bytes (another file, another table, another time)
another code, as Windows takes two packages with one code for one.
"""
import hashlib
import os
import subprocess
import sys
import uuid

import tempfile

import gi

gi.require_version("Libmsi", "1.0")
from gi.repository import GLib, Libmsi  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", ".."))
# Nothing is left in the source tree: no __pycache__ beside icon.py.
sys.dont_write_bytecode = True
import icon  # noqa: E402  scripts/icon.py

FILES = ["charset.exe", "charsetw.exe", "README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"]
# Stands for the package code while the package is hashed.
PLACEHOLDER = "{00000000-0000-0000-0000-000000000000}"
# The product's upgrade code, fixed for its life: every version carries it,
# so that a newer one replaces an older one. The product and package codes
# are derived from it.
UPGRADE_CODE = "6E1B3C3A-2F8C-4B8E-9D3F-5A0C1E7B2D41"


def code(*parts):
    return str(uuid.uuid5(uuid.UUID(UPGRADE_CODE), "\n".join(parts))).upper()


def query(db, sql):
    Libmsi.Query.new(db, sql).execute(None)


def rows(db, sql):
    """How many rows a SELECT finds."""
    found = Libmsi.Query.new(db, sql)
    found.execute(None)
    count = 0
    try:
        while found.fetch() is not None:
            count += 1
    except GLib.Error:  # libmsi ends the rows so
        pass
    return count


def main(version, stage, output):
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    for name in FILES:
        # The cabinet keeps each file's time.
        os.utime(os.path.join(stage, name), (epoch, epoch))
    product = code("product", version)
    with tempfile.TemporaryDirectory() as scratch:
        # The programs' own icon, drawn again: the same bytes.
        icon_path = os.path.join(scratch, "charset.ico")
        icon.write(icon_path)
        subprocess.run(
            # wixl takes a file's name relative to the folder it works in.
            ["wixl", "-a", "x86", "-D", f"Version={version}", "-D", f"ProductCode={product}",
             "-D", f"UpgradeCode={UPGRADE_CODE}",
             "-D", f"Icon={os.path.relpath(icon_path, stage)}", "-o", os.path.abspath(output),
             os.path.join(HERE, "charset.wxs")],
            check=True, cwd=stage)  # wixl finds the files by their bare names

    db = Libmsi.Database.new(output, Libmsi.DbFlags.TRANSACT, None)
    # "=-*PATH": the system variable, added to at install, removed from at
    # removal; "[~];" keeps what PATH already holds in front. Newer wixl
    # makes the table itself, empty, and the two actions; older wixl neither.
    if not rows(db, "SELECT `Name` FROM `_Tables` WHERE `Name` = 'Environment'"):
        query(db, "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, "
                  "`Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, "
                  "`Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)")
    query(db, "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) "
              "VALUES ('PathEntry', '=-*PATH', '[~];[INSTALLDIR]', 'Console')")
    # Where Windows' own installer sequence has these two actions.
    for action, sequence in (("RemoveEnvironmentStrings", 3300), ("WriteEnvironmentStrings", 5200)):
        if not rows(db, f"SELECT `Action` FROM `InstallExecuteSequence` WHERE `Action` = '{action}'"):
            query(db, "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) "
                      f"VALUES ('{action}', {sequence})")
    # The programs are versioned files, as their version resource says, so
    # an upgrade replaces them by version rather than by date.
    for program in ("charset.exe", "charsetw.exe"):
        query(db, f"UPDATE `File` SET `Version` = '{version}.0', `Language` = '1033' "
                  f"WHERE `File` = '{program}'")

    # Nothing to modify: Programs and Features offers only to remove it.
    query(db, "INSERT INTO `Property` (`Property`, `Value`) VALUES ('ARPNOMODIFY', '1')")
    set_summary(db, epoch, PLACEHOLDER)
    db.commit()
    del db
    with open(output, "rb") as f:
        package = "{" + code("package", hashlib.sha256(f.read()).hexdigest()) + "}"
    db = Libmsi.Database.new(output, Libmsi.DbFlags.TRANSACT, None)
    set_summary(db, epoch, package)
    db.commit()


def set_summary(db, epoch, package_code):
    summary = Libmsi.SummaryInfo.new(db, 20)
    summary.set_string(Libmsi.Property.UUID, package_code)
    # FILETIME: 100 ns steps since 1601.
    filetime = (epoch + 11644473600) * 10_000_000
    summary.set_filetime(Libmsi.Property.CREATED_TM, filetime)
    summary.set_filetime(Libmsi.Property.LASTSAVED_TM, filetime)
    summary.persist()


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])

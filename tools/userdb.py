#!/usr/bin/env python3
"""Read, check and edit the player's save file (user.db) outside the game.

    userdb.py verify FILE              check every table's hashes; exit 1 on any failure
    userdb.py dump FILE                print every row as TABLE<TAB>ID<TAB>FIELD<TAB>VALUE<TAB>REMARK
    userdb.py set FILE TABLE ID FIELD VALUE
                                       store one field the way the game does, hashes included

Before the command, --device-id ID hashes with ID instead of the stored device identity (for a
file whose UserDevice table lost it). `set` takes VALUE as the field's type: True/False, a decimal
integer, a number, any text, and for dates either seconds since 0001-01-01 or an ISO date such as
2024-01-01T12:00:00.125; it writes the game's text form of it.

Exit codes: 0 success, 1 an integrity failure (verify), 2 a usage error or a file that cannot be
read or written.

The file keeps one SQLite table per record kind with rows (id, field, value). Protected fields have
a hash row "h_<field>" beside them; tables with hashes keep a per-record "profico" row and a
record-count row (0, "rc"). Every hash mixes in the device identity stored in "UserDevice".

This tool uses only the Python standard library (sqlite3, hashlib) and never changes a file
except through `set`.
"""

import argparse
import datetime
import hashlib
import os
import pathlib
import re
import shutil
import sqlite3
import struct
import sys
import tempfile

# --- The record kinds -----------------------------------------------------------------------------

BOOL, INT32, FLOAT32, STRING, DATE, SAFEINT = "bool", "int32", "float32", "string", "date", "SafeInt"


class Field:
    def __init__(self, name, kind, rollback=None):
        self.name = name          # stored field name
        self.kind = kind
        self.rollback = rollback  # rollback text of a protected field, None when unprotected

    @property
    def protected(self):
        return self.rollback is not None


class Table:
    def __init__(self, name, use_hash, fields):
        self.name = name
        self.use_hash = use_hash
        self.fields = fields + [Field("id", INT32)]  # the base record's id comes last
        self.by_name = {f.name: f for f in self.fields}


# In the order the game makes them: the device table first, since every hash mixes in its deviceId.
TABLES = [
    Table("UserDevice", False, [Field("deviceId", STRING)]),
    Table("User", True, [
        Field("firstInitDone", BOOL, "True"),
        Field("firstInitVersion", STRING, ""),
        Field("tableCreateTime", DATE),
        Field("flag1", BOOL, "True"),          # the local ban flag
        Field("flag2", BOOL, "True"),          # the server ban flag
        Field("hintCount", SAFEINT, "0"),
        Field("isMusic", BOOL, "True"),
        Field("isSound", BOOL, "True"),
        Field("isVibration", BOOL, "True"),
        Field("language", STRING),
        Field("isTutorialComplete", BOOL, "True"),
        Field("isShowRateDialog", BOOL),
        Field("showRateUsDateTime", DATE),
        Field("isRateGame", BOOL),
        Field("levelCompleteCount", SAFEINT),
        Field("lastLoadedLevel", SAFEINT),
        Field("keyCount", SAFEINT),
        Field("dailyRewardIndex", SAFEINT),
        Field("lastDailyShowTime", DATE),
        Field("applicationQuitOnLevel", SAFEINT),
        Field("randomLevel", BOOL),
        Field("graphicDeviceName", STRING),
        Field("isThickLine", BOOL),
        Field("isColorBlindLine", BOOL),
        Field("isReducedMotion", BOOL),
        Field("isLargeTouchMargin", BOOL),
    ]),
    Table("UserCompleteLevel", True, [Field("time", FLOAT32), Field("error", STRING)]),
    Table("UserHelpLevel", True, [Field("count", SAFEINT)]),
]
TABLE_BY_NAME = {t.name: t for t in TABLES}
DEVICE_TABLE, DEVICE_RECORD_ID, DEVICE_FIELD = "UserDevice", 1, "deviceId"

# The hash-name pattern is h, backslash, underscore, percent with "_" as the LIKE escape. It matches
# none of the names the game writes (not even "h_..."), and the stored "profico" rows carry the hash
# of that count. SQLite itself judges the pattern here, as it does in the game.
HASH_NAME_PATTERN = "h\\_%"
LIKE_HASH_NAME = "field LIKE ? ESCAPE '_'"

# --- Hashes ----------------------------------------------------------------------------------------


def sha1_hex(text):
    return hashlib.sha1(text.encode("utf-8")).hexdigest()


def field_hash(value, field, device_id):
    return sha1_hex(value + field + device_id)


def profico_hash(count, record_id, table, device_id):
    return sha1_hex(str(count) + str(record_id) + table + device_id)


def record_count_hash(count, table, device_id):
    return sha1_hex(str(count) + table + device_id)


# --- Value texts -----------------------------------------------------------------------------------

INT32_MIN, INT32_MAX = -2**31, 2**31 - 1
TICKS_PER_SECOND = 10_000_000
EPOCH = datetime.datetime(1, 1, 1)
# Leading/trailing blanks and a sign are accepted around numbers, as the invariant reading allows.
_INT_RE = re.compile(r"\s*[+-]?[0-9]+\s*\Z")
_REAL_RE = re.compile(r"\s*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?\s*\Z")


def to_float32(x):
    """The float32 nearest to x; OverflowError when x is beyond the float32 range."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def format_float32(x):
    # General format with at most 7 significant digits: 0.5, 1.234568E+07, 1E-05. Negative
    # zero is written "0", as the game writes it.
    return format(to_float32(x) + 0.0, ".7G")


def format_double(x):
    # General format with at most 15 significant digits: 63839707200.1235.
    return format(x, ".15G")


def seconds_to_datetime(seconds):
    """Year 1 plus `seconds`, rounded to the nearest millisecond."""
    return EPOCH + datetime.timedelta(milliseconds=round(seconds * 1000))


def datetime_to_seconds(dt):
    delta = dt.replace(tzinfo=None) - EPOCH
    ticks = (delta.days * 86400 + delta.seconds) * TICKS_PER_SECOND + delta.microseconds * 10
    return ticks / TICKS_PER_SECOND


def parse_stored(kind, text):
    """Read a stored text as its field's type; ValueError when it cannot be read."""
    if kind == STRING:
        return text
    if kind == BOOL:
        word = text.strip().lower()
        if word not in ("true", "false"):
            raise ValueError("not a bool")
        return word == "true"
    if kind in (INT32, SAFEINT):
        if not _INT_RE.match(text):
            raise ValueError("not an integer")
        n = int(text)
        if not INT32_MIN <= n <= INT32_MAX:
            raise ValueError("outside the 32-bit range")
        return n
    if kind == FLOAT32:
        if not _REAL_RE.match(text):
            raise ValueError("not a number")
        try:
            return to_float32(float(text))
        except OverflowError:
            raise ValueError("outside the float32 range") from None
    if kind == DATE:
        if not _REAL_RE.match(text):
            raise ValueError("not a number of seconds")
        seconds = float(text)
        try:
            return seconds_to_datetime(seconds)
        except OverflowError:
            raise ValueError("outside the date range") from None
    raise AssertionError(kind)


def canonical_text(kind, value):
    """The text the game would store for a value typed on the command line."""
    if kind == STRING:
        return value
    if kind == BOOL:
        return "True" if parse_stored(BOOL, value) else "False"
    if kind in (INT32, SAFEINT):
        return str(parse_stored(kind, value))
    if kind == FLOAT32:
        if not _REAL_RE.match(value):
            raise ValueError("not a number")
        try:
            return format_float32(float(value))
        except OverflowError:
            raise ValueError("outside the float32 range") from None
    if kind == DATE:
        if _REAL_RE.match(value):
            seconds = float(value)
        else:
            try:
                seconds = datetime_to_seconds(datetime.datetime.fromisoformat(value.strip()))
            except ValueError:
                raise ValueError("neither seconds since 0001-01-01 nor an ISO date") from None
        if not 0 <= seconds < 315537897600:  # up to the end of year 9999
            raise ValueError("outside the date range")
        return format_double(seconds)
    raise AssertionError(kind)


def zero_text(kind):
    """The stored text of a new record's untouched field; None for a string that was never set."""
    return {BOOL: "False", INT32: "0", SAFEINT: "0", FLOAT32: "0", DATE: "0", STRING: None}[kind]


# --- The file --------------------------------------------------------------------------------------


class FileError(Exception):
    pass


def _connect(path, mode):
    uri = pathlib.Path(os.path.abspath(path)).as_uri() + "?mode=" + mode
    db = sqlite3.connect(uri, uri=True, isolation_level=None, timeout=5.0)
    try:
        db.execute("SELECT count(*) FROM sqlite_master").fetchone()
    except sqlite3.Error:
        db.close()
        raise
    return db


def open_db(path, writable):
    if not os.path.isfile(path):
        raise FileError(f"{path}: no such file")
    try:
        return _connect(path, "rw" if writable else "ro")
    except sqlite3.Error as e:
        first_error = e
    side_files = [path + s for s in ("-journal", "-wal") if os.path.exists(path + s)]
    if writable or not side_files:
        raise FileError(f"{path}: not a readable SQLite file ({first_error})")
    # A save that was cut off leaves its journal; a read-only connection cannot roll it back.
    # Read what the game would see from a rolled-back copy and leave the file alone.
    tmp = tempfile.mkdtemp(prefix="userdb-")
    try:
        copy = os.path.join(tmp, "user.db")
        for src in [path] + side_files:
            shutil.copyfile(src, copy + src[len(path):])
        db = _connect(copy, "rw")
        db.execute("SELECT count(*) FROM sqlite_master").fetchone()
    except (sqlite3.Error, OSError) as e:
        shutil.rmtree(tmp, ignore_errors=True)
        raise FileError(f"{path}: not a readable SQLite file ({first_error}; {e})") from None
    print(f"note: {os.path.basename(side_files[0])} holds an unfinished save; reading a copy in"
          " which it is rolled back, as the game's next start does", file=sys.stderr)
    _temp_dirs.append(tmp)
    return db


_temp_dirs = []


def quote_ident(name):
    return '"' + name.replace('"', '""') + '"'


def table_exists(db, name):
    return db.execute("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?",
                      (name,)).fetchone() is not None


def record_ids(db, table):
    """Statement 2: the distinct ids above 0, as SQLite compares them (a text id is above 0)."""
    return [r[0] for r in db.execute(
        f"SELECT DISTINCT id FROM {quote_ident(table)} WHERE id > 0")]


def is_record_id(rid):
    return isinstance(rid, int) and 1 <= rid <= INT32_MAX


def row_value(db, table, record_id, field):
    r = db.execute(f"SELECT value FROM {quote_ident(table)} WHERE id=? AND field=?",
                   (record_id, field)).fetchone()
    return None if r is None else r[0]


def protected_count(db, table, record_id):
    return db.execute(
        f"SELECT count(DISTINCT field) FROM {quote_ident(table)} WHERE id=? AND {LIKE_HASH_NAME}",
        (record_id, HASH_NAME_PATTERN)).fetchone()[0]


def read_device_id(db, override=None):
    """The device identity every hash mixes in, and a remark when it is not in the file."""
    if override is not None:
        return override, None
    if not table_exists(db, DEVICE_TABLE):
        return "", "no UserDevice table: hashes checked with an empty device id"
    value = row_value(db, DEVICE_TABLE, DEVICE_RECORD_ID, DEVICE_FIELD)
    if not isinstance(value, str) or value == "":
        return "", ("no deviceId stored: the game will take the platform's identifier; "
                    "hashes checked with an empty device id")
    return value, None


def _text(value):
    """A value cell as the game reads it: text, or None for a cell of another SQLite type."""
    return value if isinstance(value, str) else None


# --- verify ----------------------------------------------------------------------------------------


class Verdict:
    def __init__(self, table):
        self.table = table
        self.failures = []  # integrity failures: the game marks the table tampered
        self.notes = []     # oddities the game accepts
        self.records = 0
        self.present = True

    @property
    def ok(self):
        return not self.failures


def verify_table(db, table, device_id):
    v = Verdict(table.name)
    if not table_exists(db, table.name):
        v.present = False
        return v
    t, q = table.name, quote_ident(table.name)
    ids = record_ids(db, t)
    v.records = len(ids)

    if table.use_hash:
        n = len(ids)
        rc = row_value(db, t, 0, "rc")
        expected = record_count_hash(n, t, device_id)
        if n > 0 and rc is None:
            v.failures.append(f"record-count row (0, rc) missing for {n} records")
        elif n > 0 and rc != expected:
            v.failures.append(f"record-count row (0, rc) does not match {n} records")
        elif n == 0 and rc is not None and rc != expected:
            v.notes.append("record-count row does not match 0 records (not checked when empty)")

    for rid in ids:
        if not is_record_id(rid):
            # Nothing the game writes; it cannot make a record of these rows.
            v.failures.append(f"rows with id {rid!r}, which is no record id")
            continue
        if table.use_hash:
            p = protected_count(db, t, rid)
            pf = row_value(db, t, rid, "profico")
            if p != 0 and pf != profico_hash(p, rid, t, device_id):
                v.failures.append(f"record {rid}: profico row {'missing' if pf is None else 'wrong'}"
                                  f" for {p} hash-pattern rows")
            elif p == 0 and pf is not None and pf != profico_hash(0, rid, t, device_id):
                v.notes.append(f"record {rid}: profico row is not the hash of 0 (not checked)")

        for (name,) in db.execute(f"SELECT field FROM {q} WHERE id=? AND {LIKE_HASH_NAME}",
                                  (rid, HASH_NAME_PATTERN)).fetchall():
            if row_value(db, t, rid, name[2:]) is None:
                v.failures.append(f"record {rid}: row {name!r} names a missing row {name[2:]!r}")

        rows = db.execute(f"SELECT field, value FROM {q} WHERE id=? AND NOT ({LIKE_HASH_NAME})",
                          (rid, HASH_NAME_PATTERN)).fetchall()
        for field, value in rows:
            f = table.by_name.get(field)
            if f is None:
                if not (field.startswith("h_") or field == "profico"):
                    v.notes.append(f"record {rid}: row {field!r} is no field of {t} (ignored)")
                continue
            text = _text(value)
            if f.protected:
                h = row_value(db, t, rid, "h_" + field)
                if h is None:
                    v.failures.append(f"record {rid} field {field}: hash row missing"
                                      f" (reads as {f.rollback!r})")
                    continue
                if text is None or h != field_hash(text, field, device_id):
                    v.failures.append(f"record {rid} field {field}: hash does not match"
                                      f" {value!r} (reads as {f.rollback!r})")
                    continue
            if text is None:
                v.failures.append(f"record {rid} field {field}: stored value is not text")
                continue
            try:
                read = parse_stored(f.kind, text)
            except ValueError as e:
                v.failures.append(f"record {rid} field {field}: {text!r} is unreadable as"
                                  f" {f.kind} ({e})")
                continue
            if field == "id" and read != rid:
                v.notes.append(f"record {rid}: its id row says {read}")
        names = {r[0] for r in rows}
        for f in table.fields:
            if f.protected and "h_" + f.name in names and f.name not in names:
                v.notes.append(f"record {rid}: hash row h_{f.name} without its field row; the game"
                               " loads the field's zero value without noticing")
    return v


def cmd_verify(args):
    db = open_db(args.file, writable=False)
    try:
        device_id, remark = read_device_id(db, args.device_id)
        failed = False
        if remark:
            print("note: " + remark)
        for table in TABLES:
            v = verify_table(db, table, device_id)
            if not v.present:
                print(f"{table.name}: OK (absent; the game makes it empty)")
                continue
            failed |= not v.ok
            hashes = "" if table.use_hash else ", no hashes"
            state = "OK" if v.ok else "TAMPERED"
            print(f"{table.name}: {state} ({v.records} record{'s' if v.records != 1 else ''}{hashes})")
            for line in v.failures:
                print("  FAIL " + line)
            for line in v.notes:
                print("  note " + line)
    finally:
        db.close()
    return 1 if failed else 0


# --- dump ------------------------------------------------------------------------------------------


def _escape(s):
    return (s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r"))


def _cell(value):
    if value is None:
        return "NULL"
    if isinstance(value, bytes):
        return "x'" + value.hex() + "'"
    return _escape(str(value))


def dump_remark(table, db, rid, field, value, device_id):
    text = _text(value)
    if table is None or text is None:
        return ""
    if rid == 0 and field == "rc":
        n = len(record_ids(db, table.name))
        return f"rc {'ok' if text == record_count_hash(n, table.name, device_id) else 'BAD'} for {n}"
    if field == "profico":
        p = protected_count(db, table.name, rid)
        return f"profico {'ok' if text == profico_hash(p, rid, table.name, device_id) else 'BAD'}" \
               f" for {p}"
    if field.startswith("h_") and field[2:] in table.by_name:
        stored = _text(row_value(db, table.name, rid, field[2:]))
        good = stored is not None and text == field_hash(stored, field[2:], device_id)
        return "hash " + ("ok" if good else "BAD")
    f = table.by_name.get(field)
    if f is not None and f.kind == DATE:
        try:
            return parse_stored(DATE, text).isoformat(sep=" ", timespec="milliseconds")
        except ValueError:
            return "unreadable"
    return ""


def cmd_dump(args):
    db = open_db(args.file, writable=False)
    try:
        device_id, _ = read_device_id(db, args.device_id)
        names = [t.name for t in TABLES]
        others = [r[0] for r in db.execute(
            "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name") if r[0] not in names]
        for name in names + others:
            if not table_exists(db, name):
                continue
            table = TABLE_BY_NAME.get(name)
            try:
                rows = db.execute(f"SELECT id, field, value FROM {quote_ident(name)}"
                                  " ORDER BY id, rowid").fetchall()
            except sqlite3.Error:
                continue  # a table of another shape: not ours
            for rid, field, value in rows:
                remark = dump_remark(table, db, rid, field, value, device_id) \
                    if isinstance(field, str) else ""
                print("\t".join([name, _cell(rid), _cell(field), _cell(value), remark]))
    finally:
        db.close()
    return 0


# --- set -------------------------------------------------------------------------------------------


def _update_or_insert(db, table, rid, field, value):
    q = quote_ident(table)
    if db.execute(f"UPDATE {q} SET value=? WHERE id=? AND field=?",
                  (value, rid, field)).rowcount == 0:
        db.execute(f"INSERT OR IGNORE INTO {q} (id, field, value) VALUES (?, ?, ?)",
                   (rid, field, value))


def _refresh_profico(db, table, rid, device_id):
    _update_or_insert(db, table, rid, "profico",
                      profico_hash(protected_count(db, table, rid), rid, table, device_id))


def _refresh_record_count(db, table, device_id):
    _update_or_insert(db, table, 0, "rc",
                      record_count_hash(len(record_ids(db, table)), table, device_id))


def _write_field(db, table, rid, f, text, device_id):
    """One field as the game's save writes it: the row, then its hash row and profico."""
    t = table.name
    _update_or_insert(db, t, rid, f.name, text)
    if not f.protected:
        return
    h = field_hash(text, f.name, device_id)
    if db.execute(f"UPDATE {quote_ident(t)} SET value=? WHERE id=? AND field=?",
                  (h, rid, "h_" + f.name)).rowcount > 0:
        return
    db.execute(f"INSERT OR IGNORE INTO {quote_ident(t)} (id, field, value) VALUES (?, ?, ?)",
               (rid, "h_" + f.name, h))
    if table.use_hash:
        _refresh_profico(db, t, rid, device_id)


def _rehash_all(db, device_id):
    """After a device id change every hash of the other tables must mix in the new one."""
    for table in TABLES:
        if table.name == DEVICE_TABLE or not table_exists(db, table.name):
            continue
        t = table.name
        for rid in record_ids(db, t):
            for f in table.fields:
                if not f.protected:
                    continue
                text = _text(row_value(db, t, rid, f.name))
                if text is not None:
                    _update_or_insert(db, t, rid, "h_" + f.name, field_hash(text, f.name, device_id))
            if table.use_hash and row_value(db, t, rid, "profico") is not None:
                _refresh_profico(db, t, rid, device_id)
        if table.use_hash and (record_ids(db, t) or row_value(db, t, 0, "rc") is not None):
            _refresh_record_count(db, t, device_id)


def cmd_set(args):
    table = TABLE_BY_NAME.get(args.table)
    if table is None:
        raise FileError(f"unknown table {args.table!r}; one of: {', '.join(TABLE_BY_NAME)}")
    f = table.by_name.get(args.field)
    if f is None or f.name == "id":
        fields = ", ".join(x.name for x in table.fields if x.name != "id")
        raise FileError(f"{args.table} has no settable field {args.field!r}; one of: {fields}")
    try:
        rid = int(args.id)
    except ValueError:
        raise FileError(f"record id {args.id!r} is not a number") from None
    if not 1 <= rid <= INT32_MAX:
        raise FileError("record ids start at 1 (0 is the table's meta record)")
    try:
        text = canonical_text(f.kind, args.value)
    except ValueError as e:
        raise FileError(f"{args.value!r} is no {f.kind} value for {args.field}: {e}") from None

    changes_device = table.name == DEVICE_TABLE and rid == DEVICE_RECORD_ID and f.name == DEVICE_FIELD
    db = open_db(args.file, writable=True)
    try:
        if changes_device and not args.force:
            # Rehashing would also bless rows that were edited by hand.
            old_id, _ = read_device_id(db)
            bad = [s.name for s in TABLES if not verify_table(db, s, old_id).ok]
            if bad:
                raise FileError("the file fails its checks in " + ", ".join(bad) +
                                "; a new device id would rehash those rows (use --force)")
        db.execute("BEGIN IMMEDIATE")
        try:
            for s in TABLES:
                db.execute(f"CREATE TABLE IF NOT EXISTS {quote_ident(s.name)} "
                           "(id INTEGER, field TEXT, value TEXT, PRIMARY KEY (id, field))")
            device_id, _ = read_device_id(db, None if changes_device else args.device_id)
            if changes_device:
                device_id = text
            is_new = rid not in record_ids(db, table.name)
            # A new record is saved whole: every field at its zero value except the one given.
            for g in table.fields:
                if g is f:
                    value = text
                elif not is_new:
                    continue
                elif g.name == "id":
                    value = str(rid)
                else:
                    value = zero_text(g.kind)
                if value is not None:
                    _write_field(db, table, rid, g, value, device_id)
            if is_new and table.use_hash:
                _refresh_record_count(db, table.name, device_id)
            if changes_device:
                _rehash_all(db, device_id)
            db.execute("COMMIT")
        except BaseException:
            db.execute("ROLLBACK")
            raise
    except sqlite3.Error as e:
        raise FileError(f"{args.file}: {e}") from None
    finally:
        db.close()
    print(f"{table.name} {rid} {f.name} = {text}" + (" (new record)" if is_new else ""))
    return 0


# --- command line ----------------------------------------------------------------------------------


def main(argv=None):
    p = argparse.ArgumentParser(prog="userdb.py", description=__doc__.split("\n\n")[0])
    p.add_argument("--device-id", help="hash with this device id instead of the stored one")
    sub = p.add_subparsers(dest="command", required=True)
    s = sub.add_parser("verify", help="check every table's hashes")
    s.add_argument("file")
    s.set_defaults(run=cmd_verify)
    s = sub.add_parser("dump", help="print every row")
    s.add_argument("file")
    s.set_defaults(run=cmd_dump)
    s = sub.add_parser("set", help="store one field with its hashes")
    s.add_argument("file")
    s.add_argument("table")
    s.add_argument("id")
    s.add_argument("field")
    s.add_argument("value")
    s.add_argument("--force", action="store_true",
                   help="change the device id even when the file fails its checks")
    s.set_defaults(run=cmd_set)
    args = p.parse_args(argv)
    try:
        return args.run(args)
    except FileError as e:
        print("userdb.py: " + str(e), file=sys.stderr)
        return 2
    except sqlite3.Error as e:
        print(f"userdb.py: {args.file}: {e}", file=sys.stderr)
        return 2
    except BrokenPipeError:
        # The reader went away (| head); nothing more to say.
        sys.stderr.close()
        return 0
    finally:
        for d in _temp_dirs:
            shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

#!/bin/bash
# Repairs a damaged document store: the damaged file is kept under its "-corrupt" name and what
# SQLite can still read from it is recovered into a new file under the original name. When
# nothing can be recovered, nothing is renamed, and the reason goes to the standard error.
#
# Arguments: the folder, the store's file name, the name for the damaged file. Names may hold
# blanks or start with "-": every one is quoted, "--" ends the options of each command, and the
# sqlite3 shell (which knows no "--") gets paths that start with "./".
set -u

if [ "$#" -ne 3 ]; then
    echo "usage: sqlite_repair.sh FOLDER FILE CORRUPT-FILE" >&2
    exit 2
fi
folder=$1
name=$2
corrupt=$3

cd -- "$folder" || exit 1
if [ ! -f "./$name" ]; then
    echo "sqlite_repair.sh: no store named $name in $folder" >&2
    exit 1
fi

if ! command -v sqlite3 >/dev/null 2>&1; then
    echo "sqlite_repair.sh: the sqlite3 program is not installed" >&2
    exit 1
fi

umask 077
# The recovery reads a copy, so that the damaged file and its journals stay as they are until
# something has been recovered; when nothing is, no file is renamed.
damaged=$(mktemp -- "./.sqlite_repair.XXXXXX") || exit 1
sql=$(mktemp -- "./.sqlite_repair.XXXXXX") || { rm -f -- "$damaged"; exit 1; }
recovered=$(mktemp -- "./.sqlite_repair.XXXXXX") || { rm -f -- "$damaged" "$sql"; exit 1; }
cleanUp() {
    for suffix in "" "-journal" "-wal" "-shm"; do
        rm -f -- "$damaged$suffix" "$recovered$suffix"
    done
    rm -f -- "$sql"
}
for suffix in "" "-journal" "-wal" "-shm"; do
    if [ -e "./$name$suffix" ]; then
        cp -f -- "./$name$suffix" "$damaged$suffix" || { cleanUp; exit 1; }
    fi
done

# ".recover" reads the pages themselves. Where the SQLite library lacks the page reader it needs
# (Debian's does), ".dump" still copies every row it can reach; it ends a dump that met damage
# with a rollback, which would throw those rows away again, so that line becomes a commit.
if ! sqlite3 "$damaged" ".recover" >"$sql" 2>/dev/null || ! grep -q "CREATE TABLE" "$sql"; then
    sqlite3 "$damaged" ".dump" 2>/dev/null |
        sed -e 's/^ROLLBACK; -- due to errors$/COMMIT;/' >"$sql"
fi
if ! grep -q "CREATE TABLE" "$sql"; then
    echo "sqlite_repair.sh: nothing could be recovered from $name" >&2
    cleanUp
    exit 1
fi
# Statements that meet damaged data fail one by one; the others still run.
sqlite3 "$recovered" <"$sql" >/dev/null 2>&1
# Documents keep a rollback journal, so the recovered file is complete on its own.
sqlite3 "$recovered" "PRAGMA journal_mode=DELETE;" >/dev/null 2>&1

# The journal files belong to the damaged file and go with it; an older damaged copy of the
# same name is replaced.
for suffix in "" "-journal" "-wal" "-shm"; do
    rm -f -- "./$corrupt$suffix"
done
for suffix in "" "-journal" "-wal" "-shm"; do
    if [ -e "./$name$suffix" ]; then
        mv -f -- "./$name$suffix" "./$corrupt$suffix" || { cleanUp; exit 1; }
    fi
done
if ! mv -f -- "$recovered" "./$name"; then
    # The damaged file goes back under its name rather than leave none there.
    mv -f -- "./$corrupt" "./$name"
    cleanUp
    exit 1
fi
cleanUp
exit 0

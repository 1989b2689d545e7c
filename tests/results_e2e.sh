#!/usr/bin/env bash
# The results database through the program as built: checks stored by the commands, a line's
# PostgreSQL server (Debian's, started here as nobody from the cluster tests/postgres_cluster.sh
# made, on a Unix socket in a temporary folder) down when a check ends and back, the questions'
# answers against their schema, and a damaged station file refusing the check before it begins.
# One PASS or FAIL line per row.
# Usage: results_e2e.sh PATH/TO/qm5083-bench POSTGRES_CLUSTER_DIR
set -uo pipefail
program=$(realpath "${1:?usage: results_e2e.sh PATH/TO/qm5083-bench CLUSTER}")
cluster=${2:?usage: results_e2e.sh PATH/TO/qm5083-bench CLUSTER}
root=$(cd "$(dirname "$0")/.." && pwd)
validate=(/usr/bin/python3 "$root/tests/validate_json.py" "$root/packaging/schemas")
bin=/usr/lib/postgresql/15/bin
work=$(mktemp -d)
as=()
if [ "$(id -u)" -eq 0 ]; then
    chown nobody:nogroup "$work"
    as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
server() { (cd / && "${as[@]}" "$bin/pg_ctl" -D "$work/pg" "$@" >/dev/null); }
stop() { [ -f "$work/pg/postmaster.pid" ] && server -m immediate -w stop; }
trap 'stop; rm -rf "$work"' EXIT
(cd / && "${as[@]}" cp -a "$cluster/data" "$work/pg") || exit 1
start() {
    server -l "$work/server.log" -w -o "-k $work -c listen_addresses= -c fsync=off" start
}
psql() { (cd / && "${as[@]}" "$bin/psql" -X -q -At -h "$work" -U qm5083 -d "${2:-qm5083}" -c "$1"); }
start && psql "CREATE DATABASE qm5083" postgres || exit 1

export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data LC_ALL=C.UTF-8
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
line="host=$work user=qm5083 dbname=qm5083 connect_timeout=2"
failed=0
verdict() { # verdict CONDITION-STATUS NAME DETAIL
    if [ "$1" -eq 0 ]; then echo "PASS: $2"; else
        echo "FAIL: $2: $3" >&2
        failed=1
    fi
}
check() { # check NAME COMMAND...: the command succeeds
    local name=$1
    shift
    "$@" >"$work/check.out" 2>&1
    verdict $? "$name" "$(head -c 400 "$work/check.out")"
}

# A station alone: each check stored in its own file, the card's history from it.
"$program" --simulate --self-test --serial R-1 --skip da >/dev/null 2>&1
"$program" --simulate --sim-fault stuck:2.3=1 --self-test --serial R-2 --skip da >/dev/null 2>&1
"$program" --simulate --self-test --serial R-2 --skip da --station retest >/dev/null 2>&1
"$program" --simulate da-check --channel 1 --range 0:10 --meter sim --limit 1 --serial R-2 \
    >/dev/null 2>&1
"$program" --json results history R-2 >"$work/history.json"
check "the history of R-2 holds its three results, newest first, with its failure" \
    jq -e '.status == 0 and (.results | length) == 3 and .results[0].check == "da-check DA1"
        and .results[0].result == "passed" and .results[2].result == "failed"
        and .results[2].failures[0].problem == "loopback"' "$work/history.json"
for question in "status" "history R-2" "yield --by day" "yield --by check" "pareto" "export --json"; do
    # shellcheck disable=SC2086
    "$program" --json results $question >"$work/answer.json" 2>/dev/null
    "${validate[@]}" answer.schema.json "$work/answer.json" >"$work/schema.txt" 2>&1
    verdict $? "results $question answers as answer.schema.json says" "$(head -c 300 "$work/schema.txt")"
done
"$program" results export --csv >"$work/export.csv"
check "the CSV export has a header and a line per result" \
    test "$(wc -l <"$work/export.csv")" -eq 5

# A line: the server down when the check ends. The verdict stands; the result stays queued.
stop
"$program" --simulate --self-test --serial L-1 --skip da --results "$line" >/dev/null \
    2>"$work/down.err"
status=$?
verdict $((status != 3)) "a check with the line's server down keeps its verdict's status (3)" \
    "exit $status"
check "and says that its result stays queued" grep -q "stay queued" "$work/down.err"
"$program" --json --results "$line" results status >"$work/status.json"
check "results status counts it queued, with since when" \
    jq -e '.queued == 1 and (.since | type) == "string"' "$work/status.json"
"$program" --results "$line" results sync >/dev/null 2>&1
status=$?
verdict $((status != 2)) "results sync with the server down: exit status 2" "exit $status"

# Back: the next sync sends it, once.
start
"$program" --json --results "$line" results sync >"$work/sync.json" 2>&1
check "results sync sends it" jq -e '.status == 0 and .sent == 1 and .queued == 0' "$work/sync.json"
"$program" --json --results "$line" results sync >"$work/sync.json" 2>&1
check "a second sync sends nothing" jq -e '.sent == 0 and .queued == 0' "$work/sync.json"
check "the line's database holds it once" test "$(psql "SELECT COUNT(*) FROM results WHERE serial = 'L-1'")" = 1
# With the server up, a check sends its own result at once.
"$program" --simulate --self-test --serial L-2 --skip da --results "$line" >/dev/null 2>&1
check "a check with the server up is in the line's database at once" \
    test "$(psql "SELECT status FROM results WHERE serial = 'L-2'")" = incomplete
"$program" --json --results "$line" results history L-1 >"$work/line.json"
check "the questions go to the line's database" jq -e '(.results | length) == 1' "$work/line.json"

# A password on the command line is refused, and the check does not run.
"$program" --simulate --self-test --results "postgresql://qm5083:secret@localhost/qm5083" \
    >/dev/null 2>"$work/password.err"
status=$?
verdict $((status != 2)) "a password in --results: exit status 2, the check not run" "exit $status"
check "and the reason says where a password goes" grep -q "pgpass" "$work/password.err"

# A damaged station file: refused by name, the check not run, the file left as it is.
printf 'not a database at all, %.0s' {1..200} >"$work/damaged.sqlite"
cp "$work/damaged.sqlite" "$work/damaged.copy"
"$program" --simulate --self-test --results "$work/damaged.sqlite" >/dev/null 2>"$work/damaged.err"
status=$?
verdict $((status != 2)) "a damaged results file: exit status 2" "exit $status"
check "its message names the file" grep -q "damaged.sqlite is damaged" "$work/damaged.err"
check "and it is left as it was" cmp -s "$work/damaged.sqlite" "$work/damaged.copy"

exit "$failed"

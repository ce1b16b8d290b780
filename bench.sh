#!/usr/bin/env bash
# Measures the door service of build/bin/q7host against a bare UDP responder, over 127.0.0.1 only, and prints the
# medians of several runs, their ratios and the raw figures. RUNS=N sets the number of runs (5).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$root/scripts/packages.sh"
runs=${RUNS:-5}
entries=100000
big_entries=1000000
registrants=5000
tcp_controllers=1000
reporters=64
records_each=${RECORDS_EACH:-150}
commit_rows=2000
epoll_controllers=5000

install_missing "${build_packages[@]}" "${run_packages[@]}"
echo "Building into build/ and build-bench/" >&2
quietly cmake -S "$root" --preset release
quietly cmake --build "$root/build"
quietly cmake -S "$root" --preset bench
quietly cmake --build --preset bench
q7host=$root/build/bin/q7host
load=$root/build-bench/bin/q7-bench-load
responder=$root/build-bench/bin/q7-bench-responder

work=$(mktemp -d)
started=() # the pids of what this script started and has not yet ended
end_started() {
    local pid
    for pid in "${started[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    started=()
}
trap 'end_started; rm -rf "$work"' EXIT

gbk() { iconv -f UTF-8 -t GBK <<<"$1" | tr -d '\n'; }
loaded_line=$(gbk '加载黑名单结束')

# list ENTRIES: a white list of that many holders, each with a name and a user id, as GBK with CR LF.
list() {
    awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "%010d=持卡人%d#%d\r\n", 1000000000 + i, i, i }' |
        iconv -f UTF-8 -t GBK
}
list "$entries" >"$work/list-$entries.txt"
list "$big_entries" >"$work/list-$big_entries.txt"

# site NAME ENTRIES RELOAD_SECONDS [WORKERS]: a service folder from the sample, with the benchmark's settings, and
# with [net] thread-cnt=WORKERS when that is given.
site() {
    local dir=$work/$1 port
    rm -rf "$dir"
    cp -r "$root/examples/site" "$dir"
    port=$("$load" free-port)
    {
        printf '[net]\nport=%s\nantiback-service-port=0\n' "$port"
        [[ -z ${4:-} ]] || printf 'thread-cnt=%s\n' "$4"
        printf '[common]\nserver-verify=3\nserver-open=3\nlist-update-interval=%s\nenable-count-in=0\nsave-type=1\n' "$3"
        printf '[data]\nenable-service-sound=0\n[tts]\nenabled=0\n'
        printf '[db]\ndbstr=Driver=SQLite3;Database=records.db;\nbuffer-size=20\n'
        grep -E '^(create-sqlserver-sql|sqlstr)=' "$root/examples/site/config.ini"
    } >"$dir/config.ini"
    printf '[q7]\nenable-sync-msg-handler=1\ndebug-enabled=0\n' >"$dir/config/static.ini"
    cp "$work/list-$2.txt" "$dir/白名单.txt"
    echo "$dir $port"
}

# reloads DIR: how often the service there has loaded its lists so far.
reloads() {
    local count
    count=$(grep -ac "$loaded_line" "$1/log/运行日志.txt" 2>/dev/null) || true
    echo "${count:-0}"
}
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || true; }

# The load program holds thousands of connections; each service raises its own limit.
ulimit -Sn "$(ulimit -Hn)"

# serve DIR [SOFT_LIMIT]: starts the service there, under that soft limit of open files if one is given, and waits
# until its lists are loaded; sets service_pid.
serve() {
    (
        [[ -z ${2:-} ]] || ulimit -Sn "$2"
        exec "$q7host" --dir "$1" serve >/dev/null 2>&1
    ) &
    service_pid=$!
    started+=("$service_pid")
    local waited
    for ((waited = 0; waited < 600; waited++)); do
        (($(reloads "$1") >= 1)) && return 0
        kill -0 "$service_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "the service in $1 did not load its lists" >&2
    return 1
}

stop_service() {
    kill -TERM "$service_pid"
    wait "$service_pid" || true
    started=()
}

rows() { sqlite3 "$1/records.db" 'SELECT COUNT(*) FROM pass_record'; }

# The load program's figures; it fails when a swipe went unanswered, which the figures show as well.
measure() { "$load" "$@" || true; }

# value KEY: from the key=value lines on standard input.
value() { awk -F= -v key="$1" '$1 == key { print $2 }'; }

declare -A figures # "measure run" -> value
note() { figures["$1 $2"]=$3; }

check() { # a condition that must hold for the figures to count
    if ! eval "$1"; then
        echo "run $run: $2" >&2
        failures+=("run $run: $2")
    fi
}
failures=()

for ((run = 1; run <= runs; run++)); do
    echo "Run $run of $runs" >&2

    # The bare responder.
    port=$("$load" free-port)
    "$responder" "$port" &
    responder_pid=$!
    started+=("$responder_pid")
    out=$(measure latency --port "$port" --swipes 2000)
    note bare_median "$run" "$(value median_us <<<"$out")"
    bare_answer=$(value answer <<<"$out")
    out=$(measure rate --port "$port" --controllers 64 --swipes-each 500)
    note bare_rate "$run" "$(value rate_per_s <<<"$out")"
    kill -TERM "$responder_pid"
    wait "$responder_pid" 2>/dev/null || true
    started=()

    # The plain case: one controller, then 64.
    read -r dir port < <(site plain "$entries" 3600)
    serve "$dir"
    note rss_loaded "$run" "$(rss_kb "$service_pid")"
    out=$(measure latency --port "$port" --swipes 2000)
    note median "$run" "$(value median_us <<<"$out")"
    note p99 "$run" "$(value p99_us <<<"$out")"
    note plain_lost "$run" "$(value lost <<<"$out")"
    answer=$(value answer <<<"$out")
    check '[[ $answer == "$bare_answer" ]]' "the service answered $answer, the responder $bare_answer"
    check '(($(value opened <<<"$out") == 2000))' "the service opened $(value opened <<<"$out") of 2000 times"
    out=$(measure rate --port "$port" --controllers 64 --swipes-each 500)
    note rate "$run" "$(value rate_per_s <<<"$out")"
    note lost "$run" "$(value lost <<<"$out")"
    stop_service
    note stored "$run" "$(rows "$dir")"
    note unsent_lines "$run" "$(cat "$dir"/data/unsent/* 2>/dev/null | grep -c . || true)"
    note sent "$run" $((50 + 2000 + 64 * 500))

    # The same swipes on one message worker and on four.
    for workers in 1 4; do
        read -r dir port < <(site "workers-$workers" "$entries" 3600 "$workers")
        serve "$dir"
        out=$(measure latency --port "$port" --swipes 2000)
        note "median_$workers" "$run" "$(value median_us <<<"$out")"
        out=$(measure rate --port "$port" --controllers 64 --swipes-each 500)
        note "rate_$workers" "$run" "$(value rate_per_s <<<"$out")"
        note "lost_$workers" "$run" "$(value lost <<<"$out")"
        note "rss_$workers" "$run" "$(rss_kb "$service_pid")"
        stop_service
        note "stored_$workers" "$run" "$(rows "$dir")"
    done

    # A million entries.
    read -r dir port < <(site big "$big_entries" 3600)
    serve "$dir"
    note rss_big "$run" "$(rss_kb "$service_pid")"
    out=$(measure latency --port "$port" --swipes 2000 --entries "$big_entries")
    note big_median "$run" "$(value median_us <<<"$out")"
    note big_lost "$run" "$(value lost <<<"$out")"
    stop_service

    # Many registered UDP controllers.
    read -r dir port < <(site many "$entries" 3600)
    serve "$dir"
    out=$(measure latency --port "$port" --swipes 2000 --registrants "$registrants" \
        --controllers-ini "$dir/config/controllers.ini")
    note many_median "$run" "$(value median_us <<<"$out")"
    note many_lost "$run" "$(value lost <<<"$out")"
    note registered "$run" "$(value registered <<<"$out")"
    stop_service

    # The list is changed and reloaded every second while one controller swipes.
    read -r dir port < <(site reload "$entries" 1)
    serve "$dir"
    rss_log=$work/rss-$run.txt
    : >"$rss_log"
    (
        seen=0
        while kill -0 "$service_pid" 2>/dev/null; do
            now=$(reloads "$dir")
            if ((now > seen)); then
                seen=$now
                sleep 0.3 # past the reload's own end
                rss=$(rss_kb "$service_pid")
                [[ -z $rss ]] || echo "$now $rss" >>"$rss_log"
            fi
            sleep 0.05
        done
    ) &
    sampler_pid=$!
    out=$(measure latency --port "$port" --seconds 10 --append-to "$dir/白名单.txt" --append-every-ms 500)
    note reload_median "$run" "$(value median_us <<<"$out")"
    note reload_p99 "$run" "$(value p99_us <<<"$out")"
    note reload_lost "$run" "$(value lost <<<"$out")"
    stop_service
    wait "$sampler_pid" || true
    note reloads "$run" "$(awk 'END { print (NR > 0 ? $1 - 1 : 0) }' "$rss_log")"
    note rss_second_reload "$run" "$(awk '$1 == 3 { print $2 }' "$rss_log")"
    note rss_last_reload "$run" "$(tail -n1 "$rss_log" | cut -d' ' -f2)"
    note rss_most_reload "$run" "$(awk '$2 > most { most = $2 } END { print most }' "$rss_log")"
done

# Many TCP controllers at once, in one run.
read -r dir port < <(site tcp "$entries" 3600)
serve "$dir"
out=$(measure tcp --port "$port" --controllers "$tcp_controllers")
stop_service
tcp_served=$(value served <<<"$out")
tcp_greeted=$(value greeted <<<"$out")

# Stored-record reports: 64 controllers each report one record after another, each once the last is confirmed,
# with one worker and with four, beside the rate at which SQLite commits single rows (WAL, synchronous=FULL, one
# commit for each) in the same folder.
commit_rate() { # DIR: single-row commits a second
    local db=$1/commit-rate.db started ended
    rm -f "$db" "$db-wal" "$db-shm"
    sqlite3 "$db" 'PRAGMA journal_mode=WAL; CREATE TABLE t(id INTEGER PRIMARY KEY, peer TEXT, received TEXT, report BLOB)' \
        >/dev/null
    awk -v n="$commit_rows" 'BEGIN { print "PRAGMA synchronous=FULL;"; for (i = 0; i < n; i++)
        print "INSERT INTO t(peer, received, report) VALUES(\"127.0.0.1:40000\", \"2027-01-03 10:00:00\", randomblob(60));" }' \
        >"$1/commit-rate.sql"
    started=$(date +%s%N)
    sqlite3 "$db" <"$1/commit-rate.sql"
    ended=$(date +%s%N)
    rm -f "$db" "$db-wal" "$db-shm" "$1/commit-rate.sql"
    awk -v n="$commit_rows" -v ns=$((ended - started)) 'BEGIN { printf "%.0f", n / (ns / 1e9) }'
}
reports_site() { # NAME WORKERS: a site of the sample whose message workers are so many
    local dir port
    read -r dir port < <(site "$1" "$entries" 3600)
    sed -i "s/^\[net\]\$/[net]\nthread-cnt=$2/" "$dir/config.ini"
    echo "$dir $port"
}
host_rows() { sqlite3 "$1/data/host.db" 'SELECT COUNT(*) FROM record_report'; }
for ((run = 1; run <= runs; run++)); do
    echo "Record reports, run $run of $runs" >&2
    for workers in 4 1; do
        read -r dir port < <(reports_site "reports$workers" "$workers")
        note "commit_rate$workers" "$run" "$(commit_rate "$dir")"
        serve "$dir"
        out=$(measure records --port "$port" --controllers "$reporters" --records-each "$records_each")
        note "reports$workers" "$run" "$(value rate_per_s <<<"$out")"
        note "reports${workers}_median" "$run" "$(value median_us <<<"$out")"
        note "reports${workers}_resent" "$run" "$(value resent <<<"$out")"
        stop_service
        note "reports${workers}_kept" "$run" "$(host_rows "$dir")"
    done
done

# More TCP controllers at once, on the epoll reactor, started under a soft limit of 1,024 open files; then the stop.
read -r dir port < <(site epoll "$entries" 3600)
printf '[common]\nsdk-reactor-type=2\n' >>"$dir/config.ini"
serve "$dir" 1024
out=$(measure tcp --port "$port" --controllers "$epoll_controllers")
stop_started=$(date +%s%N)
stop_service
epoll_stop_ms=$((($(date +%s%N) - stop_started) / 1000000))
epoll_served=$(value served <<<"$out")
epoll_greeted=$(value greeted <<<"$out")
epoll_room=$(grep -ao "$(gbk '可同时保持约')[0-9]*" "$dir/log/运行日志.txt" | grep -o '[0-9]*$' || true)

median() { # of the runs' figures of a measure
    local measure=$1 r
    for ((r = 1; r <= runs; r++)); do echo "${figures[$measure $r]}"; done |
        sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mb() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }

declare -A m
for key in bare_median bare_rate median p99 rate big_median many_median reload_median reload_p99 rss_loaded rss_big \
    rss_second_reload rss_last_reload rss_most_reload reports4 reports1 commit_rate4 commit_rate1 median_1 rate_1 rss_1 \
    median_4 rate_4 rss_4; do
    m[$key]=$(median "$key")
done

echo
echo "Machine: $(nproc) processors, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo); medians of $runs runs"
printf '%-58s %14s %10s %s\n' measure figure ratio target
row() { printf '%-58s %14s %10s %s\n' "$@"; }
row "swipe to acknowledgement, one controller, median" "${m[median]} µs" \
    "$(ratio "${m[median]}" "${m[bare_median]}")" "at most 3 (against the bare responder)"
row "swipes a second, 64 controllers" "${m[rate]}" \
    "$(ratio "${m[rate]}" "${m[bare_rate]}")" "at least 0.2 (against the bare responder)"
row "swipes a second, 64 controllers, [net] thread-cnt=1" "${m[rate_1]}" \
    "$(ratio "${m[rate_1]}" "${m[bare_rate]}")" "(against the bare responder)"
row "swipes a second, 64 controllers, [net] thread-cnt=4" "${m[rate_4]}" \
    "$(ratio "${m[rate_4]}" "${m[bare_rate]}")" "at least 0.4, and above thread-cnt=1 ($(ratio "${m[rate_4]}" "${m[rate_1]}")x)"
row "swipe to acknowledgement, one controller, thread-cnt=1/4" "${m[median_1]}/${m[median_4]} µs" \
    "$(ratio "${m[median_1]}" "${m[bare_median]}")/$(ratio "${m[median_4]}" "${m[bare_median]}")" \
    "at most 3 (against the bare responder)"
row "resident memory after 64 controllers, thread-cnt=1/4" "$(mb "${m[rss_1]}")/$(mb "${m[rss_4]}") MB" "" \
    "at most 64 MB"
row "the same median with $big_entries entries" "${m[big_median]} µs" \
    "$(ratio "${m[big_median]}" "${m[median]}")" "at most 1.3 (against the plain case)"
row "the same median with $registrants registered UDP controllers" "${m[many_median]} µs" \
    "$(ratio "${m[many_median]}" "${m[median]}")" "at most 1.3 (against the plain case)"
row "99th percentile while the list is reloaded" "${m[reload_p99]} µs" \
    "$(ratio "${m[reload_p99]}" "${m[p99]}")" "at most 3 (against the plain case's ${m[p99]} µs)"
row "resident memory after the list is loaded" "$(mb "${m[rss_loaded]}") MB" "" "at most 64 MB"
row "resident memory after the second and the last reload" \
    "$(mb "${m[rss_second_reload]}")/$(mb "${m[rss_last_reload]}") MB" "" "no growth"
row "$tcp_controllers TCP controllers connected at once, served" "$tcp_served" "" "all ($tcp_greeted greeted)"
row "records confirmed a second, $reporters controllers, 4 workers" "${m[reports4]}" \
    "$(ratio "${m[reports4]}" "${m[commit_rate4]}")" "at least 1 (against ${m[commit_rate4]} single-row commits a second)"
row "records confirmed a second, $reporters controllers, 1 worker" "${m[reports1]}" \
    "$(ratio "${m[reports1]}" 626)" "at least 3 (against 626 before the change, at 4,116 commits a second; now ${m[commit_rate1]})"

row "$epoll_controllers TCP controllers with type 2, served; then the stop" "$epoll_served, ${epoll_stop_ms} ms" "" \
    "all ($epoll_greeted greeted; room for ${epoll_room:-?} logged)"

echo
echo "Raw figures, run by run (µs, swipes a second, kB):"
for key in bare_median bare_rate median p99 rate lost sent stored unsent_lines plain_lost median_1 rate_1 lost_1 stored_1 \
    rss_1 median_4 rate_4 lost_4 stored_4 rss_4 big_median big_lost rss_big many_median many_lost registered \
    reload_median reload_p99 reload_lost reloads rss_loaded rss_second_reload rss_last_reload rss_most_reload; do
    line="  $key:"
    for ((r = 1; r <= runs; r++)); do line+=" ${figures[$key $r]}"; done
    echo "$line"
done
for key in commit_rate4 reports4 reports4_median reports4_resent reports4_kept commit_rate1 reports1 reports1_median \
    reports1_resent reports1_kept; do
    line="  $key:"
    for ((r = 1; r <= runs; r++)); do line+=" ${figures[$key $r]}"; done
    echo "$line"
done
for ((r = 1; r <= runs; r++)); do
    for workers in 4 1; do
        ((figures[reports${workers}_kept $r] >= reporters * records_each)) ||
            failures+=("run $r: ${figures[reports${workers}_kept $r]} record reports kept of $((reporters * records_each)) with thread-cnt=$workers")
    done
    ((figures[lost $r] == 0)) || failures+=("run $r: ${figures[lost $r]} swipes of 64 controllers got no answer")
    ((figures[stored $r] == figures[sent $r])) ||
        failures+=("run $r: ${figures[stored $r]} records stored of ${figures[sent $r]} swipes")
    for workers in 1 4; do
        ((figures[lost_$workers $r] == 0)) ||
            failures+=("run $r: ${figures[lost_$workers $r]} swipes of 64 controllers got no answer with $workers workers")
        ((figures[stored_$workers $r] == figures[sent $r])) ||
            failures+=("run $r: ${figures[stored_$workers $r]} records stored of ${figures[sent $r]} with $workers workers")
    done
done
((${epoll_served:-0} == epoll_controllers)) ||
    failures+=("type 2: ${epoll_served:-0} of $epoll_controllers TCP controllers served")
if ((${#failures[@]} > 0)); then
    printf '%s\n' "${failures[@]}" >&2
    exit 1
fi

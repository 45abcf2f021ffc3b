# shellcheck shell=bash disable=SC2154  # $me: the name of the script that sources this
# Sourced by the benchmark scripts, from the repository's root: the build they measure, its default
# data set, and bounded waits, so that a broken benchmark stops with a reason instead of hanging.

bench_die() {
  echo "$me: $*" >&2
  exit 1
}

# bench_prepare TARGET...: leaves in $build and $data (absolute paths) a build made with
# -DPINDLE_BENCH=ON that has TARGET... and a default data set (sounds/, pictures/, sounds.dat,
# imgs.dat). With $build empty: installs what is missing, configures build-bench/ as a Release
# build, builds TARGET... there and makes its default data set; a second run redoes nothing that
# is done. With $build given (the test command's build, say): uses it as it is. $data defaults to
# BUILD/default-data.
bench_prepare() {
  if [[ -z $build ]]; then
    build="build-bench"
    scripts/install-deps build data test bench
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPINDLE_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build" -j"$(nproc)" --target "$@" pindle-pack >/dev/null
    tools/make-default-data --build "$build" "${data:-$build/default-data}"
  fi
  [[ -d $build ]] || bench_die "no build folder $build"
  build=$(cd "$build" && pwd)
  data=${data:-$build/default-data}
  [[ -f $data/sounds.dat && -f $data/imgs.dat ]] ||
    bench_die "no default data set in $data: make it with tools/make-default-data --build $build $data"
  data=$(cd "$data" && pwd)
}

# bench_wait SECONDS WHAT COMMAND...: runs COMMAND until it succeeds; stops the benchmark, naming
# WHAT, when SECONDS pass first.
bench_wait() {
  local seconds=$1 what=$2 deadline=$((SECONDS + $1))
  shift 2
  until "$@"; do
    ((SECONDS < deadline)) || bench_die "$what: not after $seconds s"
    sleep 0.002
  done
}

# bench_gone PID: true once process PID has ended (an ended process not yet waited for still
# answers kill -0).
bench_gone() {
  [[ $(ps -o stat= -p "$1" 2>/dev/null) != [^Z]* ]]
}

# bench_stop PID...: ends each process and waits for it. A program that catches SIGTERM and
# quits from its event loop (bambam: SDL turns the signal into a quit event) may miss it, so
# after 5 s it gets SIGKILL.
bench_stop() {
  local pid deadline
  for pid in "$@"; do kill "$pid" 2>/dev/null || true; done
  for pid in "$@"; do
    deadline=$((SECONDS + 5))
    until bench_gone "$pid" || ((SECONDS >= deadline)); do sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}

# bench_window PID TITLE: the visible window of process PID titled TITLE, once it is there (within
# 60 s); stops the benchmark if the process ends first.
bench_window() {
  local pid=$1 title=$2 deadline=$((SECONDS + 60)) win
  # Our own polling: xdotool's --sync only looks twice a second.
  until win=$(xdotool search --all --onlyvisible --pid "$pid" --name "^${title//./\\.}\$" 2>/dev/null |
    head -1) && [[ -n $win ]]; do
    ! bench_gone "$pid" || bench_die "$title ended before its window showed"
    ((SECONDS < deadline)) || bench_die "no window \"$title\" after 60 s"
    sleep 0.005
  done
  echo "$win"
}

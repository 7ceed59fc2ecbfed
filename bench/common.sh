# What the benchmark scripts share; each sources it after its cd to the repository.

# Stops the benchmark named first unless every program named after it has been built.
need_built() {
  local bench=$1
  shift
  for tool in "$@"; do
    [ -x "$tool" ] || { echo "$bench: $tool is missing; build first" >&2; exit 1; }
  done
}

# Nanoseconds the command takes, its output dropped. A command that fails measures nothing:
# it is named on standard error and the subshell ends with 1, which stops a caller that
# assigns the time under set -e.
elapsed_ns() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null || {
    echo "bench: failed ($?): $*" >&2
    exit 1
  }
  end=$(date +%s%N)
  echo $((end - start))
}

# Sets the variable named first to the time given second when that is its first or a shorter
# one: the best of several turns.
keep_fastest() {
  local -n best=$1
  [ -n "$best" ] && [ "$2" -ge "$best" ] || best=$2
}

# Writes a setup program to the path given that records its parent's (the launcher's)
# processor time in nanoseconds over BENCH_SECONDS of sleep into the file BENCH_OUT.
write_cpu_probe_setup() {
  cat >"$1" <<'SETUP'
#!/bin/sh
cpu_ns() { read -r ns rest </proc/$PPID/schedstat; echo "$ns"; }
start=$(cpu_ns)
sleep "$BENCH_SECONDS"
end=$(cpu_ns)
echo $((end - start)) >"$BENCH_OUT"
SETUP
}

# A medium's install.ini that skips the system check, for runs whose verdict does not matter.
write_bench_install_ini() {
  printf '[Setup]\r\nCheck_OS_Version=0\r\n' >"$1/install.ini"
}

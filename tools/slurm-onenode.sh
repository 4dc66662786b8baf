#!/bin/bash
# A one-node Slurm cluster on this machine, for the ensemble tests and for trying
# `tarn ensemble run --engine slurm` without a cluster:
#
#   tools/slurm-onenode.sh start DIR    # munged, slurmctld and `slurmd -N localhost`
#   export SLURM_CONF=DIR/slurm.conf    # then sbatch, squeue ... use it
#   tools/slurm-onenode.sh stop DIR     # stops the three daemons by their process ids
#
# Everything lives in DIR (its own munge key and socket, configuration, state, logs); the
# machine's own /etc/slurm and /etc/munge are not touched. The node has 2 CPUs,
# proctrack/linuxproc and task/none (no cgroups needed). Needs root and Debian's
# slurm-wlm and munge. `start` exits 0 when the node is idle; when it cannot start it
# stops what it started, writes the reason to DIR/unavailable and still exits 0, so that
# the tests that need it report themselves skipped.
set -u

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
cmd=$1
dir=$2

stop_pid_file() {
  f=$1
  [ -s "$f" ] || return 0
  pid=$(cat "$f")
  case $pid in '' | *[!0-9]*) rm -f "$f"; return 0 ;; esac
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null
  rm -f "$f"
}

stop_all() {
  stop_pid_file "$dir/slurmd.pid"
  stop_pid_file "$dir/slurmctld.pid"
  stop_pid_file "$dir/munged.pid"
}

unavailable() {
  echo "$*" > "$dir/unavailable"
  echo "slurm-onenode: not started: $*" >&2
  stop_all
  exit 0
}

# A TCP port nobody listens on, from FROM upwards.
free_port() {
  p=$1
  while ss -ltnH "sport = :$p" 2>/dev/null | grep -q . || ss -ltnH "sport = :$((p + 1))" 2>/dev/null | grep -q .; do
    p=$((p + 2))
  done
  echo "$p"
}

case $cmd in
stop)
  [ -d "$dir" ] || exit 0
  stop_all
  exit 0
  ;;
start) ;;
*) usage ;;
esac

mkdir -p "$dir" || exit 1
dir=$(cd "$dir" && pwd)
stop_all
rm -rf "$dir/unavailable" "$dir/ctld" "$dir/d" "$dir/munge"
[ "$(id -u)" -eq 0 ] || unavailable "needs root"
for p in munged slurmctld slurmd sbatch sinfo ss; do
  command -v "$p" >/dev/null 2>&1 || [ -x "/usr/sbin/$p" ] || unavailable "$p not found (Debian: slurm-wlm, munge)"
done
PATH=$PATH:/usr/sbin

mkdir -p "$dir/ctld" "$dir/d" "$dir/munge" && chmod 0700 "$dir/munge" "$dir/ctld" "$dir/d"
head -c 1024 /dev/urandom > "$dir/munge/munge.key" && chmod 0400 "$dir/munge/munge.key"
munged --force --socket="$dir/munge/socket" --key-file="$dir/munge/munge.key" \
  --pid-file="$dir/munged.pid" --log-file="$dir/munged.log" --seed-file="$dir/munge/seed" \
  >/dev/null 2>&1 || unavailable "munged did not start (see $dir/munged.log)"

base=$(( 20000 + $(printf '%s' "$dir" | cksum | cut -d' ' -f1) % 20000 ))
port=$(free_port "$base")
cat > "$dir/slurm.conf" <<EOF
# One-node cluster of tools/slurm-onenode.sh
ClusterName=tarnlocal
SlurmctldHost=localhost
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$dir/munge/socket
CredType=cred/munge
StateSaveLocation=$dir/ctld
SlurmdSpoolDir=$dir/d
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
MpiDefault=none
ReturnToService=2
SlurmctldTimeout=30
SlurmdTimeout=30
InactiveLimit=0
KillWait=5
MinJobAge=30
NodeName=localhost NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=local Nodes=localhost Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$dir/slurm.conf
slurmctld -c -f "$SLURM_CONF" >/dev/null 2>&1 || unavailable "slurmctld did not start (see $dir/slurmctld.log)"
slurmd -c -N localhost -f "$SLURM_CONF" >/dev/null 2>&1 || unavailable "slurmd did not start (see $dir/slurmd.log)"
for _ in $(seq 1 300); do
  state=$(sinfo -h -n localhost -o %t 2>/dev/null)
  [ "$state" = idle ] && { echo "slurm-onenode: SLURM_CONF=$SLURM_CONF"; exit 0; }
  sleep 0.1
done
unavailable "the node is not idle after 30 s (state: ${state:-none}; see $dir/slurmctld.log, $dir/slurmd.log)"

#!/usr/bin/env bash
# A single-node Slurm cluster on loopback for tests and benchmarks: a munge key
# and every state, spool, log and socket file in one temporary folder, a
# generated slurm.conf, munged, slurmctld and slurmd started in the background.
#
#   eval "$(native/batch/tests/slurm-cluster.sh start <folder>)"   # exports SLURM_CONF
#   sbatch ...; squeue ...
#   native/batch/tests/slurm-cluster.sh stop <folder>
set -euo pipefail
cmd=${1:?start|stop}
dir=${2:?folder}

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

stop() {
  for name in slurmd slurmctld munged; do
    if [ -f "$dir/$name.pid" ]; then
      pid=$(cat "$dir/$name.pid")
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
      rm -f "$dir/$name.pid"
    fi
  done
}

if [ "$cmd" = stop ]; then
  stop
  exit 0
fi

mkdir -p "$dir/state" "$dir/spool" "$dir/munge"
chmod 700 "$dir" "$dir/munge"
head -c 1024 /dev/urandom > "$dir/munge/munge.key"
chmod 400 "$dir/munge/munge.key"
socket="$dir/munge/munge.socket"
munged --force --key-file="$dir/munge/munge.key" --socket="$socket" \
  --pid-file="$dir/munged.pid" --log-file="$dir/munged.log" --seed-file="$dir/munge/munge.seed" >&2

cpus=$(nproc)
cat > "$dir/slurm.conf" <<CONF
ClusterName=pravelin-test
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
SlurmUser=$(id -un)
SlurmdUser=root
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
ReturnToService=2
MpiDefault=none
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=teste Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$dir/slurm.conf"
slurmctld -f "$SLURM_CONF" >&2
slurmd -f "$SLURM_CONF" -N localhost >&2
# Ready when the node is idle.
for _ in $(seq 100); do
  if sinfo -h -N -o '%T' 2>/dev/null | grep -q idle; then
    echo "export SLURM_CONF='$SLURM_CONF'"
    exit 0
  fi
  sleep 0.2
done
echo "slurm-cluster: the node did not come up; see $dir/*.log" >&2
stop
exit 1

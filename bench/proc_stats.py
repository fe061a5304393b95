"""CPU time and wake-ups of Linux processes, from /proc: what a Windows
program under Wine costs the machine while it runs."""
import os
from dataclasses import dataclass
from pathlib import Path

TICK_MS = 1000.0 / os.sysconf("SC_CLK_TCK")


@dataclass(frozen=True)
class CpuSample:
    ticks_ms: float     # utime + stime of all threads (clock-tick resolution)
    run_ms: float       # time on a CPU of all threads, from schedstat (ns resolution)
    switches: int       # voluntary + involuntary context switches of all threads

    def __sub__(self, other):
        return CpuSample(self.ticks_ms - other.ticks_ms, self.run_ms - other.run_ms, self.switches - other.switches)


def cpu_sample(pid):
    """The process's CPU use so far; None once it is gone."""
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        ticks = (int(fields[11]) + int(fields[12])) * TICK_MS   # utime, stime
        run_ns, switches = 0, 0
        for task in os.scandir(f"/proc/{pid}/task"):
            run_ns += int(Path(task.path, "schedstat").read_text().split()[0])
            for line in Path(task.path, "status").read_text().splitlines():
                if "ctxt_switches:" in line:
                    switches += int(line.split()[1])
        return CpuSample(ticks, run_ns / 1e6, switches)
    except (OSError, IndexError, ValueError):
        return None

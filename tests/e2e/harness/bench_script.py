"""A script of the kind written for bench function generators, run with
pyvisa against `wavedesk-send serve` (either build): linear and logarithmic
sweeps, a list on a BUS trigger with *TRG, *OPC? after each; and what the
frames that reached the generator's end of the line say: decoded by the
virtual generator itself (`wavedesk-vgen --replay`), each with the time the
read that brought its fifth byte was made, and checked against the schedule
the script asked for. Timing bounds are generous, for a loaded machine:
order, nothing early, most frames close to their time; the spread itself is
measured in bench/sweep_timing.py."""
import dataclasses
import re
import subprocess
import time

from .virtual_generator import vgen_exe

FRAME = 5
STEP = 20_000_000 / 10 / 2**32   # the defaults' hertz per word unit
VGEN_FRAME = re.compile(r"^frame ch=(\d) word=(\d+) bytes=")
DRY_FRAME = re.compile(r"^n=\d+ t=\S+ ms ch=(\d) req=\S+ Hz word=(\d+) ")


@dataclasses.dataclass
class Pass:
    """What one INITiate asked for: its channel, its frequencies, each
    point's offset from the pass's start and the pass's time, in seconds."""
    channel: int
    hertz: list
    offsets: list
    seconds: float
    opc_at: int = 0   # time.monotonic_ns() when its *OPC? answered


def word_of(hz):
    return round(hz / STEP)


def words_of(planned):
    return [(planned.channel, word_of(hz)) for hz in planned.hertz]


def even_pass(channel, hertz, dwell):
    return Pass(channel, hertz, [k * dwell for k in range(len(hertz))], len(hertz) * dwell)


LINEAR = even_pass(1, [1000 + 100 * k for k in range(11)], 0.02)
LOG = even_pass(1, [10 * 10 ** (k / 10) for k in range(41)], 0.02)   # the words: the sender's (SENDER_COMMANDS)
LIST = Pass(2, [500, 1500, 1000, 2500], [0, 0.02, 0.06, 0.08], 0.11)
# The same points from the command line: `wavedesk-send --dry-run ...`.
SENDER_COMMANDS = {
    "linear": ["sweep", "1", "1000", "2000", "100", "--dwell", "20"],
    "log": ["sweep", "1", "10", "100000", "--log", "10", "--dwell", "20"],
}


def run_bench_script(gen):
    """The script, as a user writes it for a bench generator; gives the
    passes it ran, in order, with the moment each *OPC? answered."""
    gen.write("*RST")
    gen.write("*CLS")
    gen.write("OUTP1 ON")
    # A linear sweep: 11 points from 1 kHz to 2 kHz, 20 ms each.
    gen.write("SOUR1:FREQ:MODE SWE")
    gen.write("SOUR1:FREQ:STAR 1000")
    gen.write("SOUR1:FREQ:STOP 2 kHz")
    gen.write("SOUR1:SWE:SPAC LIN")
    gen.write("SOUR1:SWE:POIN 11")
    gen.write("SOUR1:SWE:TIME 0.22")
    gen.write("INIT1")
    assert gen.query("*OPC?") == "1"
    linear = dataclasses.replace(LINEAR, opc_at=time.monotonic_ns())
    # A logarithmic one over four decades, ten points each.
    gen.write("SOUR1:FREQ:CENT 50005;SPAN 99990")
    gen.write("SOUR1:SWE:SPAC LOG;POIN 41;DWEL 20 ms")
    assert gen.query("SOUR1:FREQ:STAR?;STOP?") == "10;100000"
    assert float(gen.query("SOUR1:SWE:TIME?")) == 41 * 0.02   # TIME = DWELl x POINts, in binary64
    gen.write("INIT1")
    assert gen.query("*OPC?") == "1"
    log = dataclasses.replace(LOG, opc_at=time.monotonic_ns())
    # A list on channel 2, waiting for a bus trigger.
    gen.write("OUTP2 ON")
    gen.write("SOUR2:FREQ:MODE LIST")
    gen.write("SOUR2:LIST:FREQ 500,1500,1000,2500")
    gen.write("SOUR2:LIST:DWEL 0.02,0.04,0.02,0.03")
    gen.write("TRIG2:SOUR BUS")
    gen.write("INIT2")
    assert gen.query("STAT:OPER:COND?") == "32"
    gen.write("*TRG")
    assert gen.query("*OPC?") == "1"
    listed = dataclasses.replace(LIST, opc_at=time.monotonic_ns())
    assert gen.query("STAT:OPER:COND?;:SOUR2:FREQ?") == f"0;{word_of(2500) * STEP!r}"
    assert gen.query("SYST:ERR?") == '0,"No error"'
    return [linear, log, listed]


def arrivals(reader, since=0):
    """[(channel, word, time.monotonic_ns() of its arrival)] of every whole
    frame that reached `reader` (a LineReader) from byte `since` on."""
    reads = reader.reads()
    data = reader.received()   # taken after the reads: it holds every byte they count
    frames = []
    for read_at, received in reads:
        while since + (len(frames) + 1) * FRAME <= received:
            frame = data[since + len(frames) * FRAME:since + (len(frames) + 1) * FRAME]
            frames.append((1 if frame[0] == 3 else 2, int.from_bytes(frame[1:], "little"), read_at))
    return frames


def decoded_by_the_generator(data, ini):
    """(channel, word) of each frame, as `wavedesk-vgen --replay -` reads the bytes."""
    done = subprocess.run([str(vgen_exe()), "--replay", "-", "--ini", str(ini)], input=data, capture_output=True,
                          timeout=30, check=True)
    lines = done.stdout.decode().splitlines()
    assert not [l for l in lines if l.startswith("partial frame")], lines
    return [(int(m.group(1)), int(m.group(2))) for l in lines if (m := VGEN_FRAME.match(l))]


def sender_words(run_sender, command):
    """(channel, word) of each frame `wavedesk-send --dry-run COMMAND` plans."""
    run = run_sender(["--dry-run", *command])
    assert run.code == 0, run.err
    return [(int(m.group(1)), int(m.group(2))) for l in run.lines if (m := DRY_FRAME.match(l))]


def check_schedule(frames, planned, words):
    """The frames of one pass (channel, word, arrival) against what it asked
    for: `words` ((channel, word) each) in order; anchored at the arrival
    that was earliest against its offset, most frames within 15 ms of their
    time and none later than 300 ms (a loaded machine); the pass's last
    point held for its dwell before *OPC? answered."""
    assert [(c, w) for c, w, _ in frames] == words
    anchor = min(t - off * 1e9 for (_, _, t), off in zip(frames, planned.offsets))
    late = sorted((t - off * 1e9 - anchor) / 1e6 for (_, _, t), off in zip(frames, planned.offsets))
    assert late[len(late) // 2] < 15, late
    assert late[-1] < 300, late
    # The pass ends when its last dwell has passed; the read of the last
    # frame's bytes may come a little after the server wrote them.
    assert planned.opc_at >= anchor + planned.seconds * 1e9 - 5e6, (planned.opc_at - anchor) / 1e6


def split_passes(frames, passes, before=()):
    """The frames after the ones `before` (each a count of frames not of a
    pass: OUTP ON's), cut into the passes in order."""
    cut, at = [], 0
    for k, planned in enumerate(passes):
        at += before[k] if k < len(before) else 0
        cut.append(frames[at:at + len(planned.hertz)])
        at += len(planned.hertz)
    assert at == len(frames), f"{len(frames)} frames, {at} expected"
    return cut

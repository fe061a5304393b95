"""A command without an answer followed by a query, as a sweep script does
it, with pyvisa-py's client as it comes (Nagle's algorithm on: pyvisa-py
does not set TCP_NODELAY). The client holds the query back until the
command's acknowledgement arrives, so the server must acknowledge at once
(TCP_QUICKACK on Linux) instead of after the 40 ms of a delayed ACK."""
import statistics
import time

import pytest

from test_sender_native import gen, line, programs, work  # noqa: F401 (fixtures)
from test_sender_serve import port_111_host, serve, visa, open_instrument  # noqa: F401 (fixtures)

PAIRS = 200
MOST_MEDIAN_S = 0.002   # a delayed acknowledgement costs 40 ms


def write_then_query_times(instrument, pairs=PAIRS):
    times = []
    for k in range(pairs):
        start = time.perf_counter()
        instrument.write(f"SOUR2:FREQ {1000 + k % 7}")
        instrument.query("SOUR2:FREQ?")
        times.append(time.perf_counter() - start)
    return times


@pytest.mark.parametrize("transport", ["SOCKET", "INSTR"])
def test_a_write_then_a_query_costs_no_delayed_acknowledgement(serve, gen, visa, transport):
    if transport == "SOCKET":
        server = serve()
        resource = f"TCPIP::127.0.0.1::{server.port}::SOCKET"
    else:
        host = port_111_host()   # pyvisa's VXI-11: port 111 only
        serve(host, vxi11=True)
        resource = f"TCPIP::{host}::INSTR"
    instrument = open_instrument(visa, resource)
    try:
        write_then_query_times(instrument, 20)   # warm-up
        times = write_then_query_times(instrument)
    finally:
        instrument.close()
    median = statistics.median(times)
    assert median < MOST_MEDIAN_S, f"median {median * 1000:.2f} ms over {PAIRS} pairs, slowest " \
                                   f"{max(times) * 1000:.2f} ms"
    assert gen.received_nothing()   # channel 2 is off: nothing on the line

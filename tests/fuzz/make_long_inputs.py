#!/usr/bin/python3
"""Writes the inputs too big to commit into DIR/settings_fuzz,
DIR/parse_number_fuzz, DIR/frequency_text_fuzz, DIR/scpi_fuzz,
DIR/scope_answer_fuzz, DIR/instance_name_fuzz, DIR/setup_file_fuzz,
DIR/command_line_fuzz, DIR/frequency_list_fuzz and DIR/http_request_fuzz: lines of one
to a few megabytes, and a file of many short lines. The fuzz scripts run each
once through its target."""
import sys
from pathlib import Path

MB = 1 << 20

SETTINGS = {
    "long_value_1mb.ini": b"Port = COM1\r\nCurFreq1 = " + b"7" * MB + b"\r\nCycle = 10\r\n",
    "long_comment_3mb_no_final_break.ini": b"; " + b"x" * (3 * MB) + b"\r\nForm1 = 2",
    "long_key_then_open_group_at_end.ini": b"K" * MB + b" = v\r\n[" + b"g" * MB,
    "long_blank_run_2mb.ini": b"Port = COM2" + b" \t" * MB + b"\r\n" + b"\r\n" * (MB // 4) + b"Cycle = 3",
    "long_utf8_line_1mb.ini": b"\xef\xbb\xbfCurFreq2 = " + b"\xd0\xb9" * (MB // 2) + b"\xf0\x9f" * 1000 + b"\r\n",
    "many_short_lines.ini": b"".join(b"Key%d = %d\r\n" % (i, i) for i in range(100_000)) + b"Port = COM3\r\n",
}

NUMBERS = {
    "decimal_1mb": b"9" * MB,
    "hex_1mb": b"$" + b"F" * MB,
    "binary_1mb": b"%" + b"1" * MB,
    "negative_zeros_then_one_1mb": b"-" + b"0" * MB + b"1",
    "blanks_1mb_then_digits": b" \t" * (MB // 2) + b"42",
}

# Refused by their length before they are looked at; the longest one read.
FREQUENCIES = {
    "decimal_1mb": b"9" * MB,
    "blanks_1mb_then_digits": b" " * MB + b"42",
    "zeros_then_one_at_the_longest": b"0" * 999 + b"1",
}

SCPI = {
    "long_number_1mb": b"FREQ 1." + b"0" * MB + b"5e3\n*OPC?",
    "long_header_1mb": b"SOUR1:" + b"FREQ:" * (MB // 5) + b"CW 1000\nOUTP ON",
    "many_units_1mb": b"OUTP ON;FREQ 1000;" * (MB // 18) + b"\n",
    "many_lines": b"".join(b"SOUR%d:FREQ %d;*OPC?\n" % (1 + i % 2, i) for i in range(100_000)),
    "binary_1mb": bytes(range(256)) * (MB // 256),
}

SCOPE_ANSWERS = {
    "long_number_1mb": b"1." + b"0" * MB + b"5E+00V",
    "long_header_1mb": b"C1:PAVA PKPK" + b"," * MB + b"1.0",
    "long_family_line_1mb": b"name = a\nvpp = " + b"{ch}" * (MB // 4) + b"\n",
    "many_family_lines": b"".join(b"idn = M%d\n" % i for i in range(100_000)),
}

# A slot of whole keys, for the set-up file's long lines.
SLOT_KEYS = b"".join(b"%d.%s = %s\n" % (c, k, v) for c in (1, 2) for k, v in (
    (b"output", b"ON"), (b"frequency", b"1000"), (b"form", b"1"), (b"mode", b"LIST"), (b"start", b"100"),
    (b"stop", b"1000"), (b"points", b"10"), (b"spacing", b"LIN"), (b"time", b"1"), (b"direction", b"UP"),
    (b"trigger", b"IMM"), (b"list.frequency", b"1000"), (b"list.dwell", b"0.1")))

SETUP_FILES = {
    "long_value_1mb": b"[0]\n" + SLOT_KEYS.replace(b"1.frequency = 1000", b"1.frequency = 1." + b"0" * MB),
    "list_past_the_bound": b"[0]\n" + SLOT_KEYS.replace(b"1.list.frequency = 1000",
                                                        b"1.list.frequency = " + b",".join([b"5"] * 1001)),
    "many_comment_lines": b"#\n" * 100_000 + b"[9]\n" + SLOT_KEYS,
    "long_key_1mb": b"[0]\n1." + b"k" * MB + b" = 1\n",
}

# Refused by their length; the stems the next name after a clash cuts.
NAMES = {
    "name_1mb": b"w" * MB,
    "utf8_1mb": b"\xd0\x96" * (MB // 2),
    "numbered_1mb": b"wavedesk #" + b"9" * MB,
}

COMMAND_LINES = {
    "long_word_1mb": b"a" * MB,
    "backslashes_and_quotes_1mb": b'\\\"' * (MB // 3),
    "many_words": b"\x01".join(b"w%d" % i for i in range(100_000)),
}

FREQUENCY_LISTS = {
    "blanks_1mb_then_a_number": b" " * MB + b"1000\r\n",
    "unicode_long_line_1mb": b"\xff\xfe" + ("0" * (MB // 2) + "1\r\n").encode("utf-16-le"),
    "many_lines": b"".join(b"%d\r\n" % (1000 + i) for i in range(100_000)),
    "unicode_many_lines": b"\xff\xfe" + "".join(f"{1000 + i}\r\n" for i in range(100_000)).encode("utf-16-le"),
}

# The first byte is the piece size the target feeds (here 64 bytes).
HTTP_REQUESTS = {
    "long_request_line_1mb": b"\x3fGET /" + b"a" * MB + b" HTTP/1.1\r\n\r\n",
    "long_field_1mb": b"\x3fGET / HTTP/1.1\r\nHost: h\r\nX: " + b"v" * MB + b"\r\n\r\n",
    "many_requests": b"\x3f" + b"".join(b"PUT /api/channels/1 HTTP/1.1\r\nHost: localhost\r\n"
                                      b"Content-Length: 19\r\n\r\n{\"frequency\": %d}" % (1000 + i % 9000)
                                      for i in range(5_000)),
}


def main():
    out = Path(sys.argv[1])
    for target, files in (("settings_fuzz", SETTINGS), ("parse_number_fuzz", NUMBERS),
                          ("frequency_text_fuzz", FREQUENCIES), ("scpi_fuzz", SCPI),
                          ("scope_answer_fuzz", SCOPE_ANSWERS), ("instance_name_fuzz", NAMES),
                          ("setup_file_fuzz", SETUP_FILES), ("command_line_fuzz", COMMAND_LINES),
                          ("frequency_list_fuzz", FREQUENCY_LISTS), ("http_request_fuzz", HTTP_REQUESTS)):
        folder = out / target
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in files.items():
            path = folder / name
            if not path.exists() or path.stat().st_size != len(data):
                path.write_bytes(data)


if __name__ == "__main__":
    main()

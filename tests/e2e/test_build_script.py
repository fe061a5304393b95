"""scripts/build.sh as scripts/run-panel and scripts/run-tests run it, not on
a terminal (a pipe, a log): one plain line a stage that has work to do, with
the log it writes named; nothing for a tree that is up to date; the log's
last lines when a stage fails. Tried on a small project of the test's own
beside a copy of the script, so that it takes seconds."""
import shutil
import subprocess

from conftest import REPO

PRESETS = """{
  "version": 3,
  "configurePresets": [{"name": "host", "generator": "Ninja", "binaryDir": "${sourceDir}/build/host"}],
  "buildPresets": [{"name": "host", "configurePreset": "host"}]
}
"""
PROJECT = "cmake_minimum_required(VERSION 3.20)\nproject(small C)\nadd_executable(small small.c)\n"


def build(root):
    return subprocess.run([str(root / "scripts" / "build.sh"), "host"], cwd=root, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=120)


def test_each_stage_says_itself_and_its_log_and_a_failure_shows_the_logs_end(tmp_path):
    (tmp_path / "scripts").mkdir()
    shutil.copy(REPO / "scripts" / "build.sh", tmp_path / "scripts" / "build.sh")
    (tmp_path / "CMakePresets.json").write_text(PRESETS)
    (tmp_path / "CMakeLists.txt").write_text(PROJECT)
    (tmp_path / "small.c").write_text("int main(void) { return 0; }\n")

    first = build(tmp_path)
    assert first.returncode == 0, first.stderr
    assert first.stderr == "configuring host (log: build/host.log)\nbuilding host (log: build/host.log)\n"
    assert first.stdout == ""
    again = build(tmp_path)
    assert (again.returncode, again.stderr, again.stdout) == (0, "", ""), "an up-to-date tree says nothing"

    (tmp_path / "small.c").write_text("int main(void) { return undeclared_name; }\n")
    failed = build(tmp_path)
    assert failed.returncode == 1
    lines = failed.stderr.splitlines()
    assert lines[0] == "building host (log: build/host.log)"
    assert lines[-1] == "build of host failed; the whole log: build/host.log"
    assert any("undeclared_name" in l for l in lines), failed.stderr
    log = (tmp_path / "build" / "host.log").read_text().splitlines()
    assert lines[1:-1] == log[-40:], "the log's last lines"

"""The font files that Wine draws the panel's faces with on this machine."""
from .util import HarnessError, run_command


def arial_substitute():
    """The font file that stands in for Arial on this machine (Wine draws the
    face "Arial" with fontconfig's match for it): Liberation Sans."""
    found = run_command(["fc-match", "-f", "%{family}|%{file}", "Arial"], what="fc-match").decode()
    family, _, path = found.partition("|")
    if not family.startswith("Liberation Sans"):
        raise HarnessError(f"fontconfig gives {family!r} for Arial; install fonts-liberation")
    return path

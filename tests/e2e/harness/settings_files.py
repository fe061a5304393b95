"""Settings files for a test to start the panel with, built from the file a
first start writes (DEFAULT_SETTINGS, written out byte for byte as the
oracle of that file, not taken from the program's table of defaults), and
files in UTF-16 as Notepad saves them."""
from .panel_texts import DEFAULT_SETTINGS


def settings_file(*lines):
    """A settings file of these lines, each ended by CR LF."""
    return b"".join(line.encode("ascii") + b"\r\n" for line in lines)


def unicode_file(order, text):
    """A settings file as Notepad saves it as "Unicode" (order "le": FF FE,
    then UTF-16 little endian) or "Unicode big endian" ("be": FE FF, then big
    endian); `text` with its CR LF line ends as it stands."""
    if order == "le":
        return b"\xff\xfe" + text.encode("utf-16-le")
    return b"\xfe\xff" + text.encode("utf-16-be")


def settings_with(**values):
    """The nine lines of a first start, in their order, with some values
    changed, e.g. settings_with(Form1=3); a key that is not one of the nine
    is an error."""
    lines = []
    for line in DEFAULT_SETTINGS.decode("ascii").splitlines():
        key = line.split(" = ")[0]
        lines.append(f"{key} = {values.pop(key)}" if key in values else line)
    if values:
        raise ValueError(f"no such keys: {sorted(values)}")
    return settings_file(*lines)

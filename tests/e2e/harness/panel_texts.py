"""What the panel shows and writes, as a user sees it."""
import re
from pathlib import Path


def project_version():
    """The version that project(VERSION) sets in the top-level CMakeLists.txt,
    the one place it is written."""
    text = (Path(__file__).resolve().parents[3] / "CMakeLists.txt").read_text()
    return re.search(r"project\(\s*wavedesk\s+VERSION\s+([0-9.]+)", text).group(1)


VERSION = project_version()
MAIN_TITLE = f"Управление DDS генератором, версия {VERSION}"
# Enough of the title to find the main window even if the rest were wrong.
MAIN_TITLE_PART = "DDS"

ERROR_TITLE = "Ошибка!"
CANNOT_CREATE_SETTINGS = "Не могу  создать файл wavedesk.ini"   # two blanks after "могу"
NO_ACCESS_TO = "Нет доступа к "                                 # followed by the port name

CAPTION_OFF = "Вкл."    # "On": the toggle is up, the channel is off
CAPTION_ON = "Выкл."    # "Off": the toggle is down, the channel is on

SETTINGS_FILE = "wavedesk.ini"

# The file that a first start leaves behind: nine lines, CR LF, 133 bytes.
DEFAULT_SETTINGS = (
    b"Port = COM1\r\n"
    b"BaudRate = 9600\r\n"
    b"GenFreq = 20000000\r\n"
    b"CurFreq1 = 1000\r\n"
    b"CurFreq2 = 2000\r\n"
    b"Cycle = 10\r\n"
    b"Form1 = 1\r\n"
    b"Form2 = 1\r\n"
    b"AccumLen = 32\r\n"
)

# The waveform toggles' tooltips and accessible names, for toggles 1 to 4 of
# either channel.
WAVEFORM_NAMES = ("Синус", "Треугольник", "Пила", "Меандр")

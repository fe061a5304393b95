"""Headless Chromium driven by Selenium (Debian's chromium, chromium-driver
and python3-selenium), set up for this closed network: no background
requests of its own, a fresh profile each time, no host name looked up
but localhost's, and its console and network logs kept for the tests."""
import json
import os
import shutil
import tempfile
from contextlib import contextmanager
from urllib.parse import urlsplit

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

# Without these Chromium calls home (updates, sync, field trials, QUIC
# probes) on a network that has no home, and a GPU process it cannot start.
QUIET = [
    "--headless=new",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    "--disable-gpu",
    "--disable-quic",
    "--disable-extensions",
    "--disable-features=Translate,OptimizationHints,MediaRouter",
]


def missing():
    """What of the browser is not installed ("" when all is)."""
    return " ".join(p for p in (CHROMIUM, CHROMEDRIVER) if not shutil.which(p))


@contextmanager
def chromium(width=1200, height=900, language="en-US"):
    """A browser of that window size and Accept-Language, closed and its
    profile removed afterwards."""
    profile = tempfile.mkdtemp(prefix="wavedesk-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for arg in QUIET + [f"--user-data-dir={profile}", f"--window-size={width},{height}", f"--lang={language}"]:
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    options.add_experimental_option("prefs", {"intl.accept_languages": language})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.set_page_load_timeout(30)
    requested_urls(driver)  # the browser's own start page, not the test's
    try:
        yield driver
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def console_errors(driver, allowed_statuses=()):
    """The browser console's errors, less those of answers whose status the
    test provoked ("... status of 400 ...")."""
    errors = []
    for entry in driver.get_log("browser"):
        if entry["level"] != "SEVERE":
            continue
        if any(f"status of {s} " in entry["message"] for s in allowed_statuses):
            continue
        errors.append(entry["message"])
    return errors


def requested_urls(driver):
    """Every URL the page asked for since the last call (the network log)."""
    urls = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            urls.append(message["params"]["request"]["url"])
    return urls


def outside(urls, origin):
    """The URLs that are neither the instrument's (`origin`, "http://h:p")
    nor inline data (nor the browser's own chrome:// pages, which do not
    reach the network)."""
    own = urlsplit(origin)
    return [u for u in urls if urlsplit(u).scheme not in ("data", "chrome") and urlsplit(u)[:2] != own[:2]]


def as_phone(driver, width=360, height=740):
    """The page laid out as on a phone of that width in CSS pixels (headless
    Chromium's window is never narrower than 500)."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 2, "mobile": True})


def as_zoomed(driver, percent, width=1200, height=900):
    """The page laid out as in a window of that size at `percent` zoom: the
    CSS pixels fewer by that much, each drawn as that many device pixels."""
    scale = percent / 100
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": int(width / scale), "height": int(height / scale), "deviceScaleFactor": scale,
                            "mobile": False})


def overflows_sideways(driver):
    """Whether the page is wider than its window (a phone would scroll it sideways)."""
    return driver.execute_script("return document.documentElement.scrollWidth > window.innerWidth + 1")

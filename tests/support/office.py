"""Has the spreadsheet application (LibreOffice, headless) open saved workbooks, as the tests' one
way of calling it.

Every start of the application costs more than the workbooks it opens, and its first start with a
new user profile costs more again; on a busy machine the starts are most of a test. So the profile
is made once, kept beside the build and copied for each call (two applications never share a
profile), and one start opens every workbook of the call, saves what it read as .xlsx and prints it
to PDF (office_convert.bas, installed in the profile). A call that runs out of time is ended, with
every process it started, and says so.

  office.py --pdf FOLDER BOOK...   prints each workbook to FOLDER/<name>.pdf: one line a workbook,
                                   "pdf BOOK PDF" or "fault ..."; "office absent" when there is no
                                   application

CALDRIX_OFFICE_TEMPLATES names the folder that keeps the profile (the tests give the build's);
without it each call makes its own.
"""
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

# One call's start, on a machine loaded with twice as many jobs as it has cores, stays well
# inside this; a test has 300 s in all.
CALL_SECONDS = 150
# The first start of a profile, made once per build.
TEMPLATE_SECONDS = 120
MACRO = "macro:///Standard.Module1.Convert(\"{job}\")"
MODULE_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "office_convert.bas")
MODULE_XML = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" \
script:language="StarBasic">{code}</script:module>
"""


class OfficeFault(Exception):
    pass


class OfficeAbsent(OfficeFault):
    def __init__(self):
        super().__init__("office absent")


def program():
    return shutil.which("soffice") or shutil.which("libreoffice")


def run_limited(command, env, seconds, what):
    """Runs the application; ends it and everything it started when the time is up."""
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                               start_new_session=True)
    try:
        out, _ = process.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        # Its group, while the launcher is not yet reaped, so the group's number is still its own.
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        raise OfficeFault(f"office: the application did not finish {what} within {seconds} s")
    return process.returncode, out.strip()


def template_key(office, code):
    """Names the profile after the application's installed program and the module it holds."""
    real = os.path.realpath(office)
    stat = os.stat(real)
    # "seen": profiles kept before they recorded the version they were made by are not taken.
    return hashlib.sha1(f"{real}|{stat.st_mtime_ns}|{stat.st_size}|{code}|seen".encode()).hexdigest()[:16]


def make_template(office, code, folder):
    """A started profile with the conversion module in place, under folder/profile."""
    profile = os.path.join(folder, "profile")
    command = [office, f"-env:UserInstallation=file://{profile}", "--headless", "--norestore", "--nolockcheck",
               "--terminate_after_init"]
    status, out = run_limited(command, dict(os.environ, HOME=folder), TEMPLATE_SECONDS,
                              "making its user profile")
    module = os.path.join(profile, "user", "basic", "Standard", "Module1.xba")
    if status != 0 or not os.path.exists(module):
        raise OfficeFault(f"office: the application did not make its user profile ({out})")
    escaped = code.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    with open(module, "w", encoding="utf-8") as f:
        f.write(MODULE_XML.format(code=escaped))
    mark_version_seen(office, profile)
    return profile


def mark_version_seen(office, profile):
    """Records the application's version as the profile's last, as a start with windows does: until
    then every start takes itself for the first after an upgrade and runs its drawing self-tests,
    which fill sixteen 4096 x 4096 images and cost several times the workbooks' own work."""
    status, said = run_limited([office, "--version"], dict(os.environ), TEMPLATE_SECONDS, "saying its version")
    version = re.search(r"\b(\d+)\.(\d+)\.\d+", said)
    settings = os.path.join(profile, "user", "registrymodifications.xcu")
    if status != 0 or not version or not os.path.exists(settings):
        return
    item = ('<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse">'
            f"<value>{version.group(1)}.{version.group(2)}</value></prop></item>\n")
    with open(settings, encoding="utf-8") as f:
        text = f.read()
    if "ooSetupLastVersion" in text or "</oor:items>" not in text:
        return
    with open(settings, "w", encoding="utf-8") as f:
        f.write(text.replace("</oor:items>", item + "</oor:items>", 1))


def template(office, scratch):
    """The kept profile, made on first use. Parallel tests may each make one at first: the first
    to be ready is kept and the others are dropped, so no test waits on another."""
    with open(MODULE_FILE, encoding="utf-8") as f:
        code = f.read()
    root = os.environ.get("CALDRIX_OFFICE_TEMPLATES")
    if not root:
        return make_template(office, code, scratch)
    kept = os.path.join(root, template_key(office, code))
    if os.path.isdir(kept):
        return os.path.join(kept, "profile")
    os.makedirs(root, exist_ok=True)
    making = tempfile.mkdtemp(prefix=".making-", dir=root)
    try:
        make_template(office, code, making)
        os.rename(making, kept)
    except OSError:
        if not os.path.isdir(kept):
            raise
    finally:
        shutil.rmtree(making, ignore_errors=True)
    return os.path.join(kept, "profile")


def convert(books, folder, xlsx=True, pdf=True):
    """Opens every workbook in one start of the application, with a copy of the kept profile in
    folder. Per workbook: {"xlsx": path, "pdf": path} of what it made, or {"fault": text}."""
    office = program()
    if not office:
        raise OfficeAbsent()
    for book in books:
        if "\t" in book or "\n" in book:
            raise OfficeFault(f"office: a workbook path the job file cannot hold: {book!r}")
    profile = os.path.join(folder, "profile")
    shutil.copytree(template(office, os.path.join(folder, "template")), profile, symlinks=True)
    job = os.path.join(folder, "job.txt")
    if '"' in job:
        raise OfficeFault(f"office: a folder the macro call cannot name: {folder}")
    out = os.path.join(folder, "out")
    os.makedirs(out, exist_ok=True)
    made = {}
    with open(job, "w", encoding="utf-8") as f:
        for i, book in enumerate(books):
            # A number of its own per workbook: two workbooks may share a name.
            stem = os.path.join(out, f"{i}_{os.path.splitext(os.path.basename(book))[0]}")
            made[book] = {"xlsx": stem + ".xlsx" if xlsx else "", "pdf": stem + ".pdf" if pdf else ""}
            f.write(f"{os.path.abspath(book)}\t{made[book]['xlsx']}\t{made[book]['pdf']}\n")
    command = [office, f"-env:UserInstallation=file://{profile}", "--headless", "--norestore", "--nolockcheck",
               MACRO.format(job=job)]
    what = "opening " + (f"{len(books)} workbooks" if len(books) > 1 else "the workbook")
    _, said = run_limited(command, dict(os.environ, HOME=folder), CALL_SECONDS, what)
    results = {}
    done = job + ".done"
    if os.path.exists(done):
        with open(done, encoding="utf-8", errors="replace") as f:
            for entry in f.read().splitlines():
                fields = entry.split("\t")
                if len(fields) >= 2:
                    results[fields[1]] = fields
    outcome = {}
    for book in books:
        fields = results.get(os.path.abspath(book))
        if fields is None:
            outcome[book] = {"fault": f"office: the application ended before it opened the workbook ({said})"}
        elif fields[0] != "done":
            why = fields[2] if len(fields) > 2 else ""
            outcome[book] = {"fault": f"office: the application could not open or print the workbook ({why})"}
        else:
            missing = [p for p in made[book].values() if p and not os.path.exists(p)]
            outcome[book] = ({"fault": f"office: the application made no {', '.join(missing)} ({said})"}
                             if missing else dict(made[book]))
    return outcome


def main(argv):
    if len(argv) < 4 or argv[1] != "--pdf":
        print(__doc__, file=sys.stderr)
        return 2
    folder, books = argv[2], argv[3:]
    try:
        with tempfile.TemporaryDirectory(prefix="office_") as scratch:
            outcome = convert(books, scratch, xlsx=False)
            status = 0
            for book in books:
                if "fault" in outcome[book]:
                    print("fault " + outcome[book]["fault"])
                    status = 1
                    continue
                pdf = os.path.join(folder, os.path.splitext(os.path.basename(book))[0] + ".pdf")
                shutil.move(outcome[book]["pdf"], pdf)
                print(f"pdf {book} {pdf}")
            return status
    except OfficeAbsent as e:
        print(e)
        return 0
    except OfficeFault as e:
        print("fault " + str(e))
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""Checks a saved workbook as a spreadsheet application would meet it.

  xlsx_check.py PATH               the package: zip members, content types, relationships,
                                   drawings, pictures and the sheet data an application would
                                   have to repair
  xlsx_check.py --office PATH...   also opens the workbooks in LibreOffice (office.py, one start
                                   for all of them), compares what the application read with what
                                   each file holds, and has it print each one to PDF, as a reader
                                   printing the report would

Prints "package ok" / "office ok" or one "fault ..." line per fault; "office absent" when soffice
is not installed. With --office, each workbook's lines follow a line "book PATH".
"""
import os
import posixpath
import re
import subprocess
import sys
import tempfile
import zipfile
from xml.etree import ElementTree

import office

NS_CT = "{http://schemas.openxmlformats.org/package/2006/content-types}"
NS_REL = "{http://schemas.openxmlformats.org/package/2006/relationships}"
NS_MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
NS_DOC_REL = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
NS_DRAW_A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# Limits past which an application repairs or refuses a sheet.
MAX_SHEET_NAME = 31
MAX_ROW_HEIGHT = 409.5
MAX_COLUMN_WIDTH = 255
MAX_CELL_TEXT = 32767

faults = []


def fault(text):
    faults.append(text)


def cell_ref(ref):
    m = re.fullmatch(r"([A-Z]{1,3})([0-9]+)", ref)
    if not m:
        return None
    column = 0
    for ch in m.group(1):
        column = column * 26 + ord(ch) - 64
    return int(m.group(2)), column


def area(ref):
    first, _, last = ref.partition(":")
    a, b = cell_ref(first), cell_ref(last or first)
    return (a[0], a[1], b[0], b[1]) if a and b else None


def rels_of(part):
    folder, name = posixpath.split(part)
    return posixpath.join(folder, "_rels", name + ".rels")


def targets(z, part):
    """The relationships of a part: id -> (type, resolved target or None when external)."""
    path = rels_of(part)
    if path not in z.namelist():
        return {}
    out = {}
    base = posixpath.dirname(part)
    for r in ElementTree.fromstring(z.read(path)).iter(NS_REL + "Relationship"):
        rid = r.get("Id")
        if rid in out:
            fault(f"{path}: relationship id {rid} twice")
        if r.get("TargetMode") == "External":
            out[rid] = (r.get("Type"), None)
            continue
        target = r.get("Target")
        resolved = target.lstrip("/") if target.startswith("/") else posixpath.normpath(posixpath.join(base, target))
        out[rid] = (r.get("Type"), resolved)
    return out


def check_members(z):
    names = z.namelist()
    if len(names) != len(set(names)):
        fault("zip: a member name twice")
    bad = z.testzip()
    if bad:
        fault(f"zip: member {bad} is damaged")
    for n in names:
        if n.endswith(".xml") or n.endswith(".rels"):
            try:
                ElementTree.fromstring(z.read(n))
            except ElementTree.ParseError as e:
                fault(f"{n}: not well-formed XML ({e})")


def check_content_types(z):
    names = set(z.namelist())
    types = ElementTree.fromstring(z.read("[Content_Types].xml"))
    defaults = {d.get("Extension").lower() for d in types.iter(NS_CT + "Default")}
    overrides = {o.get("PartName").lstrip("/") for o in types.iter(NS_CT + "Override")}
    for o in overrides - names:
        fault(f"[Content_Types].xml: override for missing part {o}")
    for n in names - {"[Content_Types].xml"}:
        if n.endswith("/"):
            continue
        if n not in overrides and n.rsplit(".", 1)[-1].lower() not in defaults:
            fault(f"[Content_Types].xml: no content type for {n}")


def check_relationships(z):
    names = set(z.namelist())
    referenced = set()
    for rels in [n for n in names if n.endswith(".rels")]:
        folder = posixpath.dirname(posixpath.dirname(rels))
        source = posixpath.join(folder, posixpath.basename(rels)[: -len(".rels")])
        if source and source not in names:
            fault(f"{rels}: relationships of missing part {source}")
        for rid, (_, target) in targets(z, source).items():
            if target is None:
                continue
            referenced.add(target)
            if target not in names:
                fault(f"{rels}: {rid} points at missing {target}")
    for n in names:
        if n.endswith("/"):
            continue
        unreferenced = n not in referenced and not n.endswith(".rels") and n != "[Content_Types].xml"
        if unreferenced and (n.startswith("xl/") or n.startswith("docProps/")):
            fault(f"{n}: no relationship reaches it")


def check_styles(z):
    styles = ElementTree.fromstring(z.read("xl/styles.xml"))
    xfs = styles.find(NS_MAIN + "cellXfs")
    count = len(list(xfs)) if xfs is not None else 0
    if xfs is not None and int(xfs.get("count", count)) != count:
        fault("xl/styles.xml: cellXfs count differs from its entries")
    return count


def check_shared_strings(z):
    if "xl/sharedStrings.xml" not in z.namelist():
        return 0
    sst = ElementTree.fromstring(z.read("xl/sharedStrings.xml"))
    items = list(sst.iter(NS_MAIN + "si"))
    if int(sst.get("uniqueCount", len(items))) != len(items):
        fault("xl/sharedStrings.xml: uniqueCount differs from its strings")
    for i, si in enumerate(items):
        text = "".join(t.text or "" for t in si.iter(NS_MAIN + "t"))
        if len(text) > MAX_CELL_TEXT:
            fault(f"xl/sharedStrings.xml: string {i} is longer than a cell holds")
    return len(items)


def check_sheet(z, name, part, styles, strings):
    where = f"sheet '{name}'"
    if not 0 < len(name) <= MAX_SHEET_NAME or re.search(r"[\[\]:*?/\\]", name) or name.startswith("'"):
        fault(f"{where}: a name the application refuses")
    root = ElementTree.fromstring(z.read(part))
    last_row = 0
    for row in root.iter(NS_MAIN + "row"):
        r = int(row.get("r"))
        if r <= last_row:
            fault(f"{where}: row {r} out of order")
        last_row = r
        if row.get("ht") and float(row.get("ht")) > MAX_ROW_HEIGHT:
            fault(f"{where}: row {r} taller than the application allows")
        last_column = 0
        for c in row.iter(NS_MAIN + "c"):
            ref = cell_ref(c.get("r"))
            if not ref or ref[0] != r or ref[1] <= last_column:
                fault(f"{where}: cell {c.get('r')} out of place")
                continue
            last_column = ref[1]
            if int(c.get("s", 0)) >= styles:
                fault(f"{where}: cell {c.get('r')} has a style that does not exist")
            if c.get("t") == "s":
                v = c.find(NS_MAIN + "v")
                if v is None or not 0 <= int(v.text) < strings:
                    fault(f"{where}: cell {c.get('r')} names a string that does not exist")
            if c.find(NS_MAIN + "f") is not None:
                fault(f"{where}: cell {c.get('r')} holds a formula")
    for col in root.iter(NS_MAIN + "col"):
        if float(col.get("width", 0)) > MAX_COLUMN_WIDTH:
            fault(f"{where}: column {col.get('min')} wider than the application allows")
    merges = [area(m.get("ref")) for m in root.iter(NS_MAIN + "mergeCell")]
    for i, a in enumerate(merges):
        if a is None:
            fault(f"{where}: a merged area without a valid range")
            continue
        for b in merges[i + 1:]:
            if b and a[0] <= b[2] and b[0] <= a[2] and a[1] <= b[3] and b[1] <= a[3]:
                fault(f"{where}: merged areas overlap")
    return root


def check_drawing(z, sheet_name, drawing):
    rels = targets(z, drawing)
    root = ElementTree.fromstring(z.read(drawing))
    pictures = 0
    for blip in root.iter(NS_DRAW_A + "blip"):
        rid = blip.get(NS_DOC_REL + "embed")
        if rid not in rels or rels[rid][1] is None:
            fault(f"{drawing}: picture {rid} of sheet '{sheet_name}' has no image")
            continue
        image = rels[rid][1]
        if image not in z.namelist():
            continue  # the relationship check names it
        if image.endswith(".png") and not z.read(image).startswith(PNG_SIGNATURE):
            fault(f"{image}: not a PNG image")
        pictures += 1
    return pictures


def check_package(path):
    try:
        package = zipfile.ZipFile(path)
    except (OSError, zipfile.BadZipFile) as e:
        fault(f"zip: not a package that opens ({e})")
        return {}
    with package as z:
        check_members(z)
        if faults:
            return {}
        check_content_types(z)
        check_relationships(z)
        styles = check_styles(z)
        strings = check_shared_strings(z)
        book = ElementTree.fromstring(z.read("xl/workbook.xml"))
        book_rels = targets(z, "xl/workbook.xml")
        pictures = {}
        seen = set()
        for sheet in book.iter(NS_MAIN + "sheet"):
            name = sheet.get("name")
            if name.lower() in seen:
                fault(f"workbook: sheet name '{name}' twice")
            seen.add(name.lower())
            rid = sheet.get(NS_DOC_REL + "id")
            if rid not in book_rels or book_rels[rid][1] not in z.namelist():
                fault(f"workbook: sheet '{name}' has no part")
                continue
            part = book_rels[rid][1]
            root = check_sheet(z, name, part, styles, strings)
            sheet_rels = targets(z, part)
            pictures[name] = 0
            for d in root.iter(NS_MAIN + "drawing"):
                rid = d.get(NS_DOC_REL + "id")
                if rid not in sheet_rels or sheet_rels[rid][1] is None:
                    fault(f"sheet '{name}': its drawing {rid} has no part")
                    continue
                pictures[name] += check_drawing(z, name, sheet_rels[rid][1])
        return pictures


def pages_printed(printed, book):
    """The pages of the PDF the application printed, or 0; its first two pages are left where the
    tests leave pictures to be looked at, when they say where."""
    info = subprocess.run(["pdfinfo", printed], capture_output=True, text=True)
    pages = re.search(r"^Pages:\s+(\d+)", info.stdout, re.M)
    if info.returncode != 0 or not pages or int(pages.group(1)) < 1:
        fault(f"office: the PDF it printed does not read back ({info.stderr.strip()})")
        return 0
    pictures = os.environ.get("CALDRIX_TEST_PNG_DIR")
    if pictures:
        name = "office_" + os.path.splitext(os.path.basename(book))[0]
        subprocess.run(["pdftoppm", "-png", "-r", "60", "-f", "1", "-l", "2", printed, os.path.join(pictures, name)],
                       capture_output=True)
    return int(pages.group(1))


def same_value(a, b):
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return abs(a - b) <= 1e-9 * max(1.0, abs(a))
    if isinstance(a, str) and isinstance(b, str):
        return a.replace("\r\n", "\n") == b.replace("\r\n", "\n")
    return a == b


def compare_with_office(path, copy, pictures):
    import openpyxl

    ours = openpyxl.load_workbook(path)
    theirs = openpyxl.load_workbook(copy)
    if ours.sheetnames != theirs.sheetnames:
        fault(f"office: sheets {theirs.sheetnames} instead of {ours.sheetnames}")
        return 0
    compared = 0
    for name in ours.sheetnames:
        a, b = ours[name], theirs[name]
        for row in a.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                other = b[c.coordinate].value
                if not same_value(c.value, other):
                    fault(f"office: {name}!{c.coordinate} reads {other!r} instead of {c.value!r}")
                compared += 1
        if sorted(map(str, a.merged_cells.ranges)) != sorted(map(str, b.merged_cells.ranges)):
            fault(f"office: the merged areas of '{name}' changed")
        if len(b._images) != pictures.get(name, 0):
            fault(f"office: '{name}' shows {len(b._images)} pictures instead of {pictures.get(name, 0)}")
        if bool(a.protection.sheet) != bool(b.protection.sheet):
            fault(f"office: the protection of '{name}' changed")
    return compared


def check_in_office(books):
    """Each book's lines once the application has opened and printed every one of them."""
    lines = {}
    packages = {}
    for book in books:
        faults.clear()
        packages[book] = check_package(book)
        lines[book] = ["fault " + f for f in faults] or [package_line(packages[book])]
    sound = [b for b in books if not lines[b][0].startswith("fault ")]
    if not sound:
        return lines
    with tempfile.TemporaryDirectory(prefix="xlsx_check_") as folder:
        try:
            outcome = office.convert(sound, folder)
        except office.OfficeAbsent as e:
            for book in sound:
                lines[book].append(str(e))
            return lines
        except office.OfficeFault as e:
            for book in sound:
                lines[book].append("fault " + str(e))
            return lines
        for book in sound:
            faults.clear()
            made = outcome[book]
            if "fault" in made:
                fault(made["fault"])
                compared = printed = 0
            else:
                compared = compare_with_office(book, made["xlsx"], packages[book])
                printed = pages_printed(made["pdf"], book)
            lines[book] += ["fault " + f for f in faults] or [f"office ok cells={compared} printed={printed}"]
    return lines


def package_line(pictures):
    return "package ok " + " ".join(f"{n}={p}" for n, p in pictures.items())


def main(argv):
    if argv[1:2] == ["--office"]:
        books = argv[2:]
        lines = check_in_office(books)
        for book in books:
            print("book " + book)
            print("\n".join(lines[book]))
        return 1 if any(l.startswith("fault ") for b in books for l in lines[b]) else 0
    pictures = check_package(argv[-1])
    for f in faults:
        print("fault " + f)
    if faults:
        return 1
    print(package_line(pictures))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

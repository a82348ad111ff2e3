"""Prints what a reader sees in a workbook, one fact a line, for the tests to compare."""
import sys
import zipfile

import openpyxl
from openpyxl.utils import get_column_letter


def colour(c):
    if c is None or c.rgb is None or not isinstance(c.rgb, str):
        return "-"
    return c.rgb[-6:]


def side(s):
    return s.style if s is not None and s.style else "-"


def main(path):
    wb = openpyxl.load_workbook(path)
    print("sheets " + "|".join(wb.sheetnames))
    print("active " + wb.active.title)
    with zipfile.ZipFile(path) as z:
        custom = z.read("docProps/custom.xml").decode() if "docProps/custom.xml" in z.namelist() else ""
    # Marked final as the spreadsheet application marks it: the custom mark and the status together.
    marked, status_final = "_MarkAsFinal" in custom, wb.properties.contentStatus == "Final"
    print("final " + ("yes" if marked and status_final else "no" if not marked and not status_final else "partly"))
    for ws in wb.worksheets:
        n = ws.title
        print(f"sheet {n} protected={int(bool(ws.protection.sheet))} password={ws.protection.password or '-'} "
              f"view={ws.sheet_view.view or 'normal'}")
        # How the sheet prints, where it says: its paper, and the pages it is fitted to or its scale.
        fit = ws.sheet_properties.pageSetUpPr is not None and ws.sheet_properties.pageSetUpPr.fitToPage
        ps = ws.page_setup
        if fit or ps.paperSize or ps.scale:
            pages = f"{1 if ps.fitToWidth is None else ps.fitToWidth}x{1 if ps.fitToHeight is None else ps.fitToHeight}"
            print(f"page {n} paper={ps.paperSize or '-'} fit={pages if fit else '-'} scale={ps.scale or '-'}")
        # Where its pages begin when it says: the first row, or column, of each page after the first.
        rows = ",".join(str(b.id + 1) for b in ws.row_breaks.brk)
        columns = ",".join(str(b.id + 1) for b in ws.col_breaks.brk)
        if rows or columns:
            print(f"breaks {n} rows={rows or '-'} columns={columns or '-'}")
        for m in sorted(str(r) for r in ws.merged_cells.ranges):
            print(f"merge {n} {m}")
        for key, dim in sorted(ws.column_dimensions.items()):
            if dim.customWidth or dim.hidden:
                print(f"col {n} {key} {dim.width:.4f} hidden={int(bool(dim.hidden))}")
        for key, dim in sorted(ws.row_dimensions.items()):
            if dim.ht is not None:
                print(f"row {n} {key} {dim.ht:.2f}")
        for img in ws._images:
            a = img.anchor
            f = a._from
            print(f"image {n} from={get_column_letter(f.col + 1)}{f.row + 1}+{f.colOff // 9525},{f.rowOff // 9525} "
                  f"to={get_column_letter(a.to.col + 1)}{a.to.row + 1}+{a.to.colOff // 9525},{a.to.rowOff // 9525} "
                  f"pixels={img.width}x{img.height}")
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                kind = "n" if isinstance(c.value, (int, float)) else ("s" if c.value is not None else "b")
                value = repr(c.value) if c.value is not None else "-"
                b = c.border
                print(f"cell {n}!{c.coordinate} {kind} {value} fmt={c.number_format} bold={int(bool(c.font.b))} "
                      f"size={c.font.sz} font={colour(c.font.color)} "
                      f"fill={colour(c.fill.fgColor) if c.fill.fill_type == 'solid' else '-'} "
                      f"h={c.alignment.horizontal or '-'} v={c.alignment.vertical or '-'} "
                      f"wrap={int(bool(c.alignment.wrap_text))} "
                      f"border={side(b.left)},{side(b.top)},{side(b.bottom)},{side(b.right)}"
                      + (" shrink=1" if c.alignment.shrink_to_fit else ""))


if __name__ == "__main__":
    main(sys.argv[1])

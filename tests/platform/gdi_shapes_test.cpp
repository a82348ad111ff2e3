// Lines, pens, rectangles and fills land on the pixels Windows puts them on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <QImage>

#include "platform/win/dc_internal.h"
#include "tests/platform/gdi_canvas.h"

using namespace gdi_test;

namespace {

struct PenCase {
    const char* name;
    int style;
    int bk_mode;
    const char* row;  // pixels 0..29 of the line from (0, 2) to (30, 2)
};

const PenCase k_pen_cases[] = {
    {"solid", PS_SOLID, TRANSPARENT, "##############################"},
    {"dot transparent", PS_DOT, TRANSPARENT, "###...###...###...###...###..."},
    {"dot opaque fills gaps", PS_DOT, OPAQUE, "###rrr###rrr###rrr###rrr###rrr"},
    {"dash", PS_DASH, TRANSPARENT, "##################......######"},
    {"dash dot", PS_DASHDOT, TRANSPARENT, "#########......###......######"},
    {"null", PS_NULL, OPAQUE, ".............................."},
};

TEST(GdiPens, OnePixelStylesStepInPixels) {
    for (const PenCase& c : k_pen_cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(40, 5);
        HPEN pen = CreatePen(c.style, 1, k_black);
        HGDIOBJ old = SelectObject(canvas.dc(), pen);
        SetBkMode(canvas.dc(), c.bk_mode);
        SetBkColor(canvas.dc(), k_red);
        MoveToEx(canvas.dc(), 0, 2, nullptr);
        LineTo(canvas.dc(), 30, 2);
        EXPECT_EQ(canvas.row(2, 0, 30), c.row);
        EXPECT_EQ(canvas.row(2, 30, 32), "..") << "the end point is left out";
        EXPECT_EQ(canvas.row(1, 0, 30), std::string(30, '.'));
        SelectObject(canvas.dc(), old);
        DeleteObject(pen);
    }
}

TEST(GdiPens, AlternatePenSetsEveryOtherPixel) {
    Canvas canvas(12, 3);
    const LOGBRUSH black{BS_SOLID, k_black, 0};
    HPEN pen = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &black, 0, nullptr);
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_EXTPEN));
    HGDIOBJ old = SelectObject(canvas.dc(), pen);
    SetBkMode(canvas.dc(), TRANSPARENT);
    MoveToEx(canvas.dc(), 0, 1, nullptr);
    LineTo(canvas.dc(), 10, 1);
    EXPECT_EQ(canvas.row(1, 0, 12), "#.#.#.#.#...");
    SelectObject(canvas.dc(), old);
    DeleteObject(pen);
}

TEST(GdiPens, LinesLeaveOutTheirLastPointInEitherDirection) {
    Canvas canvas(20, 20);
    POINT position{};
    MoveToEx(canvas.dc(), 10, 1, nullptr);
    LineTo(canvas.dc(), 2, 1);  // leftwards
    GetCurrentPositionEx(canvas.dc(), &position);
    EXPECT_EQ(position.x, 2);
    EXPECT_EQ(canvas.row(1, 0, 12), "...########.");
    MoveToEx(canvas.dc(), 4, 12, nullptr);
    LineTo(canvas.dc(), 4, 5);  // upwards
    EXPECT_EQ(canvas.column(4, 4, 14), "..#######.");
    // A diagonal covers one pixel per step and stops short of its end.
    MoveToEx(canvas.dc(), 10, 10, nullptr);
    LineTo(canvas.dc(), 15, 15);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(canvas.at(10 + i, 10 + i), k_black);
    EXPECT_EQ(canvas.at(15, 15), k_white);
}

TEST(GdiPens, WidePensCoverTheirWidthAcrossTheLine) {
    for (int width : {2, 3, 5}) {
        SCOPED_TRACE(width);
        Canvas canvas(40, 20);
        HPEN pen = CreatePen(PS_SOLID, width, k_black);
        HGDIOBJ old = SelectObject(canvas.dc(), pen);
        MoveToEx(canvas.dc(), 5, 10, nullptr);
        LineTo(canvas.dc(), 30, 10);
        const std::string across = canvas.column(17, 0, 20);
        EXPECT_EQ(static_cast<int>(std::count(across.begin(), across.end(), '#')), width) << across;
        EXPECT_EQ(canvas.at(17, 10), k_black);
        SelectObject(canvas.dc(), old);
        DeleteObject(pen);
    }
}

TEST(GdiPens, PolylineJoinsPointsAndPolygonCloses) {
    Canvas canvas(20, 20);
    const POINT corners[] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}};
    Polyline(canvas.dc(), corners, 4);
    EXPECT_EQ(canvas.row(2, 0, 14), "..###########.");
    EXPECT_EQ(canvas.column(2, 4, 8), "....") << "an open polyline does not return to its start";

    canvas.clear();
    SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    Polygon(canvas.dc(), corners, 4);
    EXPECT_EQ(canvas.at(7, 7), k_black);
    EXPECT_EQ(canvas.at(15, 7), k_white);
}

TEST(GdiShapes, RectangleFramesWithThePenAndFillsWithTheBrush) {
    Canvas canvas(12, 10);
    HBRUSH red = CreateSolidBrush(k_red);
    HGDIOBJ old_brush = SelectObject(canvas.dc(), red);
    Rectangle(canvas.dc(), 2, 2, 8, 6);
    EXPECT_EQ(canvas.row(1, 0, 10), "..........");
    EXPECT_EQ(canvas.row(2, 0, 10), "..######..");
    EXPECT_EQ(canvas.row(3, 0, 10), "..#rrrr#..");
    EXPECT_EQ(canvas.row(5, 0, 10), "..######..");
    EXPECT_EQ(canvas.row(6, 0, 10), "..........");

    // Without a pen the filled area is one pixel smaller on the right and at the bottom.
    canvas.clear();
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    Rectangle(canvas.dc(), 2, 2, 8, 6);
    EXPECT_EQ(canvas.row(2, 0, 10), "..rrrrr...");
    EXPECT_EQ(canvas.row(4, 0, 10), "..rrrrr...");
    EXPECT_EQ(canvas.row(5, 0, 10), "..........");

    // A hollow brush leaves the inside alone.
    canvas.clear();
    SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
    SelectObject(canvas.dc(), GetStockObject(HOLLOW_BRUSH));
    Rectangle(canvas.dc(), 2, 2, 8, 6);
    EXPECT_EQ(canvas.row(3, 0, 10), "..#....#..");
    SelectObject(canvas.dc(), old_brush);
    DeleteObject(red);
}

TEST(GdiShapes, CurvedShapesStayInsideTheirBoundingRectangle) {
    using Shape = void (*)(HDC);
    const struct {
        const char* name;
        Shape draw;
    } shapes[] = {
        {"ellipse", [](HDC dc) { Ellipse(dc, 4, 3, 24, 15); }},
        {"round rect", [](HDC dc) { RoundRect(dc, 4, 3, 24, 15, 6, 6); }},
        {"pie", [](HDC dc) { Pie(dc, 4, 3, 24, 15, 24, 9, 4, 9); }},  // upper half
        {"arc", [](HDC dc) { Arc(dc, 4, 3, 24, 15, 24, 9, 4, 9); }},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        Canvas canvas(30, 20);
        SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
        shape.draw(canvas.dc());
        const RECT ink = canvas.ink();
        // Never outside the rectangle (right and bottom excluded), and reaching its sides.
        EXPECT_EQ(ink.left, 4);
        EXPECT_EQ(ink.top, 3);
        EXPECT_LE(ink.right, 24);
        EXPECT_GE(ink.right, 23);
        EXPECT_LE(ink.bottom, 15);
    }
    // The pie and arc run counter-clockwise from the start point: only the upper half.
    Canvas canvas(30, 20);
    Pie(canvas.dc(), 4, 3, 24, 15, 24, 9, 4, 9);
    EXPECT_LE(canvas.ink().bottom, 10);
}

TEST(GdiShapes, FillRectAndFrameRectExcludeRightAndBottom) {
    Canvas canvas(12, 10);
    const RECT fill{1, 1, 4, 3};
    FillRect(canvas.dc(), &fill, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.row(1, 0, 6), ".###..");
    EXPECT_EQ(canvas.row(2, 0, 6), ".###..");
    EXPECT_EQ(canvas.row(3, 0, 6), "......");

    const RECT frame{5, 4, 10, 8};
    FrameRect(canvas.dc(), &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.row(4, 4, 11), ".#####.");
    EXPECT_EQ(canvas.row(5, 4, 11), ".#...#.");
    EXPECT_EQ(canvas.row(7, 4, 11), ".#####.");
    EXPECT_EQ(canvas.row(8, 4, 11), ".......");

    // An empty rectangle draws nothing; a system colour index plus one is that colour's brush.
    canvas.clear();
    const RECT empty{3, 3, 3, 8};
    FillRect(canvas.dc(), &empty, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.ink().right, 0);
    FillRect(canvas.dc(), &fill, reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_BTNFACE + 1)));
    EXPECT_EQ(canvas.at(1, 1), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
}

TEST(GdiShapes, StockBrushesAndOpaqueEmptyTextFill) {
    Canvas canvas(20, 20);
    const struct {
        int stock;
        COLORREF colour;
    } brushes[] = {{GRAY_BRUSH, RGB(128, 128, 128)}, {LTGRAY_BRUSH, RGB(192, 192, 192)},
                   {DKGRAY_BRUSH, RGB(64, 64, 64)}, {BLACK_BRUSH, k_black}};
    for (const auto& b : brushes) {
        const RECT r{0, 0, 2, 2};
        FillRect(canvas.dc(), &r, static_cast<HBRUSH>(GetStockObject(b.stock)));
        EXPECT_EQ(canvas.at(1, 1), b.colour);
    }
    // An opaque empty text fills its rectangle with the background colour, even one given
    // bottom-up, and the colour stays set.
    canvas.clear();
    SetBkColor(canvas.dc(), k_red);
    const RECT upward{4, 10, 8, 6};
    ExtTextOutA(canvas.dc(), 0, 0, ETO_OPAQUE, &upward, "", 0, nullptr);
    EXPECT_EQ(canvas.row(6, 3, 9), ".rrrr.");
    EXPECT_EQ(canvas.row(9, 3, 9), ".rrrr.");
    EXPECT_EQ(canvas.row(10, 3, 9), "......");
    EXPECT_EQ(GetBkColor(canvas.dc()), k_red);
}

TEST(GdiShapes, OriginAndClipMoveAndLimitDrawing) {
    Canvas canvas(20, 20);
    SetViewportOrgEx(canvas.dc(), 5, 5, nullptr);
    const RECT r{0, 0, 2, 2};
    FillRect(canvas.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.at(5, 5), k_black);
    EXPECT_EQ(canvas.at(0, 0), k_white);
    EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), k_black) << "GetPixel takes logical coordinates";

    canvas.clear();
    SetViewportOrgEx(canvas.dc(), 0, 0, nullptr);
    const int saved = SaveDC(canvas.dc());
    IntersectClipRect(canvas.dc(), 2, 2, 6, 6);
    RECT box{};
    EXPECT_EQ(GetClipBox(canvas.dc(), &box), SIMPLEREGION);
    EXPECT_TRUE(EqualRect(&box, std::array<RECT, 1>{RECT{2, 2, 6, 6}}.data()));
    const RECT all{0, 0, 20, 20};
    FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const RECT ink = canvas.ink();
    EXPECT_EQ(ink.left, 2);
    EXPECT_EQ(ink.right, 6);
    RestoreDC(canvas.dc(), saved);
    FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.at(19, 19), k_black) << "RestoreDC drops the clip";
}

TEST(GdiShapes, SaveAndRestoreKeepSelectedObjectsAndColours) {
    Canvas canvas(4, 4);
    HPEN pen = CreatePen(PS_SOLID, 1, k_red);
    const int level = SaveDC(canvas.dc());
    HGDIOBJ before = SelectObject(canvas.dc(), pen);
    SetTextColor(canvas.dc(), k_red);
    EXPECT_EQ(SaveDC(canvas.dc()), level + 1);
    SetBkMode(canvas.dc(), TRANSPARENT);
    EXPECT_TRUE(RestoreDC(canvas.dc(), -1));
    EXPECT_EQ(GetBkMode(canvas.dc()), OPAQUE);
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PEN), pen);
    EXPECT_TRUE(RestoreDC(canvas.dc(), level));
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PEN), before);
    EXPECT_EQ(GetTextColor(canvas.dc()), k_black);
    EXPECT_FALSE(RestoreDC(canvas.dc(), level)) << "that level is gone";
    DeleteObject(pen);
}

TEST(GdiObjects, BadAndDeletedHandlesAreRefused) {
    Canvas canvas(4, 4);
    HPEN pen = CreatePen(PS_DASH, 1, k_red);
    EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_EQ(SelectObject(canvas.dc(), pen), nullptr);
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_EQ(GetObjectA(pen, 0, nullptr), 0);
    EXPECT_FALSE(LineTo(nullptr, 1, 1));
    EXPECT_EQ(FillRect(nullptr, nullptr, nullptr), 0);
    int made_up = 0;
    EXPECT_EQ(SelectObject(canvas.dc(), reinterpret_cast<HGDIOBJ>(&made_up)), nullptr);

    // Stock objects survive DeleteObject; a pen deleted while selected keeps drawing.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
    HPEN selected = CreatePen(PS_SOLID, 1, k_red);
    HGDIOBJ old = SelectObject(canvas.dc(), selected);
    DeleteObject(selected);
    MoveToEx(canvas.dc(), 0, 0, nullptr);
    EXPECT_TRUE(LineTo(canvas.dc(), 3, 0));
    EXPECT_EQ(canvas.at(1, 0), k_red);
    SelectObject(canvas.dc(), old);
}

TEST(GdiObjects, BitmapSelectsIntoOneDcAtATime) {
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 4, 4);
    HGDIOBJ old = SelectObject(first, bitmap);
    EXPECT_NE(old, nullptr);
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    EXPECT_FALSE(DeleteObject(bitmap)) << "a selected bitmap stays";
    SelectObject(first, old);
    EXPECT_NE(SelectObject(second, bitmap), nullptr);
    DeleteDC(second);
    EXPECT_TRUE(DeleteObject(bitmap));
    DeleteDC(first);
}

TEST(GdiObjects, GetObjectDescribesPensBrushesAndFonts) {
    HPEN pen = CreatePen(PS_DOT, 1, RGB(85, 85, 85));
    LOGPEN lp{};
    EXPECT_EQ(GetObjectA(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DOT));
    EXPECT_EQ(lp.lopnColor, RGB(85, 85, 85));
    HBRUSH brush = CreateSolidBrush(RGB(50, 250, 50));
    LOGBRUSH lb{};
    EXPECT_EQ(GetObjectA(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbColor, RGB(50, 250, 50));
    LOGBRUSH hollow{BS_HOLLOW, 0, 0};
    HBRUSH none = CreateBrushIndirect(&hollow);
    COLORREF colour = 0;
    EXPECT_FALSE(platform::detail::brush_colour(none, &colour));
    EXPECT_TRUE(platform::detail::brush_colour(brush, &colour));
    EXPECT_EQ(colour, RGB(50, 250, 50));
    EXPECT_TRUE(platform::detail::brush_colour(reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1)), &colour));
    EXPECT_EQ(colour, GetSysColor(COLOR_WINDOW));
    DeleteObject(none);
    DeleteObject(brush);
    DeleteObject(pen);
}

TEST(GdiObjects, WindowDcsDrawIntoTheCallersImage) {
    QImage overlay(10, 10, QImage::Format_ARGB32_Premultiplied);
    overlay.fill(Qt::transparent);
    // A DC with an owner serves while the owner lives.
    HWND owner = CreateWindowExA(0, "BUTTON", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    HDC dc = platform::detail::dc_create_for_image(&overlay, owner);
    EXPECT_EQ(platform::detail::dc_owner(dc), owner);
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_DC));
    EXPECT_EQ(SelectObject(dc, CreateCompatibleBitmap(nullptr, 2, 2)), nullptr) << "bitmaps go into memory DCs";
    const RECT r{1, 1, 3, 3};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(overlay.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(qAlpha(overlay.pixel(5, 5)), 0) << "the rest stays see-through";
    EXPECT_EQ(GetPixel(dc, 1, 1), k_black);
    platform::detail::dc_destroy(dc);
    EXPECT_EQ(GetObjectType(dc), 0u);
    EXPECT_EQ(platform::detail::dc_owner(dc), nullptr);
    DestroyWindow(owner);
}

TEST(GdiRects, ArithmeticFollowsExclusiveEdges) {
    RECT r{};
    SetRect(&r, 0, 0, 10, 10);
    InflateRect(&r, -4, -4);
    EXPECT_TRUE(EqualRect(&r, std::array<RECT, 1>{RECT{4, 4, 6, 6}}.data()));
    EXPECT_TRUE(PtInRect(&r, POINT{4, 4}));
    EXPECT_FALSE(PtInRect(&r, POINT{6, 5}));
    RECT a{0, 0, 5, 5}, b{5, 0, 8, 5}, out{};
    EXPECT_FALSE(IntersectRect(&out, &a, &b)) << "touching rectangles share nothing";
    EXPECT_TRUE(IsRectEmpty(&out));
    RECT empty{};
    EXPECT_TRUE(UnionRect(&out, &empty, &b));
    EXPECT_TRUE(EqualRect(&out, &b));
    OffsetRect(&out, -5, 2);
    EXPECT_TRUE(EqualRect(&out, std::array<RECT, 1>{RECT{0, 2, 3, 7}}.data()));
}

} // namespace

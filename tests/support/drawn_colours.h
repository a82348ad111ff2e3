// The colours a window shows the engineer in one of its controls, read from the window drawn to
// a picture: the text's ink, its darkest pixel and the ground it lies on.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QString>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>

#include "platform/platform.h"
#include "platform/winapi.h"

namespace drawn_colours {

inline QRgb rgb_of(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF; }

// The top-level window as drawn, kept at path to be looked at.
inline QImage draw(HWND top_level, const std::string& path) {
    EXPECT_TRUE(platform::render_window_png(top_level, path)) << path;
    return QImage(QString::fromStdString(path));
}

// Where a control lies in its top-level window's picture, less an inset.
inline QRect place(HWND top_level, HWND control, int inset = 0) {
    RECT outer{}, box{};
    GetWindowRect(top_level, &outer);
    GetWindowRect(control, &box);
    return QRect(box.left - outer.left, box.top - outer.top, box.right - box.left, box.bottom - box.top)
        .adjusted(inset, inset, -inset, -inset);
}

inline std::map<QRgb, int> counts(const QImage& image, const QRect& area) {
    std::map<QRgb, int> seen;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ++seen[image.pixel(x, y) & 0xFFFFFF];
    return seen;
}

inline QRgb most_seen(const std::map<QRgb, int>& seen) {
    if (seen.empty()) return 0xFFFFFFu;
    return std::max_element(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// The colour most of an area shows: the ground its text lies on.
inline QRgb ground(const QImage& image, const QRect& area) { return most_seen(counts(image, area)); }

// The colour the text is drawn in: what most pixels show that are not the ground; the letters'
// edges blend into the ground, each in a shade of its own. White when nothing is drawn.
inline QRgb ink(const QImage& image, const QRect& area) {
    std::map<QRgb, int> seen = counts(image, area);
    seen.erase(most_seen(seen));
    return most_seen(seen);
}

// The darkest pixel of an area: the text's colour where the text is the darkest thing drawn.
inline QRgb darkest(const QImage& image, const QRect& area) {
    QRgb dark = 0xFFFFFFu;
    for (const auto& [colour, n] : counts(image, area))
        if (qGray(colour) < qGray(dark)) dark = colour;
    return dark;
}

// How a text box is drawn: the colour of its text, which is the darkest thing drawn inside its
// edge, and its ground.
struct BoxLook {
    QRgb text;
    QRgb ground;
    bool operator==(const BoxLook&) const = default;
};

inline void PrintTo(const BoxLook& look, std::ostream* out) {
    *out << "text " << QString::number(look.text, 16).toStdString() << " on " << QString::number(look.ground, 16).toStdString();
}

inline BoxLook box_look(const QImage& image, HWND top_level, HWND box) {
    const QRect inside = place(top_level, box, 3);
    return {darkest(image, inside), ground(image, inside)};
}

// The looks of a box that takes typing and of one that does not, in the system's colours.
inline BoxLook enabled_box() { return {rgb_of(GetSysColor(COLOR_WINDOWTEXT)), rgb_of(GetSysColor(COLOR_WINDOW))}; }
inline BoxLook disabled_box() { return {rgb_of(GetSysColor(COLOR_GRAYTEXT)), rgb_of(GetSysColor(COLOR_3DFACE))}; }

// The pixels of an area that `marked` shows dark and `plain` does not: the dots of a focus mark
// one picture has and the other lacks.
inline int dark_pixels_added(const QImage& plain, const QImage& marked, const QRect& area) {
    constexpr int kDark = 96;
    int added = 0;
    const QRect inside = area & plain.rect() & marked.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(marked.pixel(x, y)) < kDark && qGray(plain.pixel(x, y)) >= kDark) ++added;
    return added;
}

} // namespace drawn_colours

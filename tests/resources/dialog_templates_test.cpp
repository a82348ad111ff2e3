// Dialog templates: every dialog is there, its controls lie inside it, apart, and hold their texts.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <set>
#include <string>

#include "platform/winapi.h"
#include "resources/dialog_templates.h"

namespace {

using resources::DialogItemTemplate;
using resources::DialogTemplate;

constexpr int program_dialogs[] = {104, 105, 114, 130, 136, 138, 169, 177, 184, 185, 186, 187, 220, 222, 224, 225};

constexpr DWORD type_bits = 0xF;
constexpr DWORD group_box = 0x7;
constexpr DWORD check_box = 0x3;
constexpr DWORD radio_button = 0x9;
constexpr short one_line_height = 8;  // dialog units
constexpr short combo_field_height = 14;

bool is(const DialogItemTemplate& item, const char* class_name) {
    return QString::fromLatin1(item.class_name).compare(QLatin1String(class_name), Qt::CaseInsensitive) == 0;
}

bool is_group_box(const DialogItemTemplate& item) {
    return is(item, "Button") && (item.style & type_bits) == group_box;
}

// The rectangle a control covers on the dialog; a combo box's height includes its drop-down list.
QRect covered(const DialogItemTemplate& item) {
    const short height = is(item, "ComboBox") ? std::min(item.cy, combo_field_height) : item.cy;
    return {item.x, item.y, item.cx, height};
}

TEST(DialogTemplates, EveryDialogOfTheProgramIsThere) {
    std::set<int> ids;
    for (const DialogTemplate* t : resources::dialog_templates()) ids.insert(t->id);
    for (int id : program_dialogs) {
        const DialogTemplate* t = resources::find_dialog_template(id);
        ASSERT_NE(t, nullptr) << id;
        EXPECT_EQ(t->id, id);
        EXPECT_FALSE(t->items.empty()) << id;
    }
    EXPECT_EQ(ids.size(), resources::dialog_templates().size());  // no id twice
    EXPECT_EQ(resources::find_dialog_template(0), nullptr);
    EXPECT_EQ(resources::find_dialog_template(183), nullptr);
}

TEST(DialogTemplates, SizesFontsAndFramesTheProgramReliesOn) {
    struct Case {
        int id;
        short cx, cy;
        const char* face;
        bool close_box;
    };
    const Case cases[] = {
        {104, 223, 111, "MS Shell Dlg", true}, {114, 231, 95, "MS Shell Dlg", true},
        {187, 217, 65, "MS Shell Dlg", true},  {220, 320, 164, "MS Shell Dlg", false},
        {224, 171, 76, "Microsoft Sans Serif", true},
    };
    for (const auto& c : cases) {
        const DialogTemplate* t = resources::find_dialog_template(c.id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->cx, c.cx) << c.id;
        EXPECT_EQ(t->cy, c.cy) << c.id;
        EXPECT_STREQ(t->font_face, c.face) << c.id;
        EXPECT_EQ(t->point_size, 8) << c.id;
        EXPECT_EQ((t->style & WS_SYSMENU) != 0, c.close_box) << c.id;
        EXPECT_NE(t->style & WS_CAPTION, 0u) << c.id;
    }
}

TEST(DialogTemplates, ControlsLieInsideTheirDialogApartAndWithDistinctIds) {
    // The IP-address control takes the COM port box's place when the interface is LAN; the
    // Export dialog shows either its Excel location row or the plain one; the Export Progress
    // dialog's Close button shows only when the bar and the page line have gone; the Current
    // Range Settings dialog shows its range list instead of its default-range line.
    // The immunity Export dialog stacks its two location rows the same way. A Create Sequence
    // row's Add button stands where its type list shows once added, and its Remove button one
    // row lower, where the next row's angle would be.
    std::set<std::pair<int, int>> shared_places = {
        {1024, 1026}, {1159, 1110}, {1158, 1109}, {1160, 1109}, {1416, 1111}, {1138, 1389}, {1139, 1389},
        {1413, 1414}, {1413, 1415}, {1159, 1109}, {1157, 1110}, {1160, 1111}, {1158, 1111}};
    for (int row = 0; row < 9; ++row) {
        const int base = 20000 + 14 * row;
        shared_places.insert({base, base + 1});
        shared_places.insert({base + 13, base + 14 + 11});
        shared_places.insert({base + 13, base + 14 + 12});
    }
    for (const DialogTemplate* t : resources::dialog_templates()) {
        SCOPED_TRACE(t->id);
        const QRect dialog(0, 0, t->cx, t->cy);
        std::set<int> ids;
        for (const auto& item : t->items) {
            EXPECT_NE(item.style & WS_CHILD, 0u) << item.id;
            EXPECT_TRUE(dialog.contains(covered(item))) << item.id;
            if (item.id != -1) {
                EXPECT_TRUE(ids.insert(item.id).second) << "id twice: " << item.id;
            }
        }
        for (size_t a = 0; a < t->items.size(); ++a) {
            for (size_t b = a + 1; b < t->items.size(); ++b) {
                const auto& first = t->items[a];
                const auto& second = t->items[b];
                if (is_group_box(first) || is_group_box(second)) continue;
                if (shared_places.count({first.id, second.id}) || shared_places.count({second.id, first.id})) continue;
                EXPECT_FALSE(covered(first).intersects(covered(second))) << first.id << " and " << second.id;
            }
        }
    }
}

// Text width in pixels as a static control draws it: '&' marks a mnemonic, tabs stop every
// eight average characters.
int text_width(const QFontMetrics& metrics, const char* text, int average_char) {
    int widest = 0, x = 0;
    for (const char* p = text;; ++p) {
        if (*p == '\0' || *p == '\n' || *p == '\r') {
            widest = std::max(widest, x);
            x = 0;
            if (*p == '\0') break;
            continue;
        }
        if (*p == '\t') {
            const int tab = 8 * average_char;
            x = (x / tab + 1) * tab;
        } else if (*p != '&') {
            const int len = (static_cast<unsigned char>(*p) >= 0xC0) ? 2 : 1;  // a UTF-8 pair
            x += metrics.horizontalAdvance(QString::fromUtf8(p, len));
            p += len - 1;
        }
    }
    return widest;
}

// Dialog units become pixels through the font's average character (the 52 letters) and height,
// as Windows converts them; any sans-serif face then shows whether a text fits.
TEST(DialogTemplates, TextsFitTheirControls) {
    for (const DialogTemplate* t : resources::dialog_templates()) {
        SCOPED_TRACE(t->id);
        QFont font(QString::fromLatin1(t->font_face));
        font.setStyleHint(QFont::SansSerif);
        font.setPointSize(t->point_size);
        const QFontMetrics metrics(font);
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        const int base_x = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
        for (const auto& item : t->items) {
            if (item.text == nullptr || *item.text == '\0' || is(item, "Edit")) continue;
            const bool several_lines = item.cy >= 2 * one_line_height;
            if (several_lines && is(item, "Static")) continue;  // wraps
            int room = item.cx * base_x / 4;
            const DWORD type = item.style & type_bits;
            if (is(item, "Button"))
                room -= (type == check_box || type == radio_button || type == group_box) ? 18 : 8;
            EXPECT_LE(text_width(metrics, item.text, base_x), room) << item.id << " \"" << item.text << "\"";
            EXPECT_GE(item.cy, one_line_height) << item.id;  // one line of text is 8 units high
        }
    }
}

} // namespace

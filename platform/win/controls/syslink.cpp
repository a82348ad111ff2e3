// "SysLink": text with <a href="...">links</a>; a click or Enter on a link tells the parent,
// which decides what to open.
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/controls/notify.h"
#include "platform/win/dc_internal.h"
#include "platform/win/system_class.h"

namespace platform::detail {
namespace {

// Turns text with anchor tags into a rich text label plus a list of links, and reports the use of
// a link to the parent. set_markup runs parse_markup and replaces the label text and links_
// together; the label knows a link just by its number, while URL and ID stay in links_. A click
// arrives as linkActivated and Enter through keyPressEvent, and both end in activated(), which
// sends an NMLINK record. LM_GETITEM and LM_SETITEM read and change links_ by the same number.
struct Link {
    std::string url;
    std::string id;
    UINT state = LIS_ENABLED;
};

// The number in each link target of html is an index into links, so the two belong together and
// have to be replaced together.
struct Markup {
    QString html;
    std::vector<Link> links;
};

// The value of name="..." (or '...') inside an <a ...> tag, or empty.
std::string attribute(const std::string& tag, const char* name) {
    // The lower-case copy serves for finding the name. Its positions match those in tag, from
    // which the value is taken with its case kept.
    std::string lower = tag;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string key = std::string(name) + "=";
    for (size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
        // The name has to follow a blank, so that href is not found inside data-href.
        if (at > 0 && !std::isspace(static_cast<unsigned char>(lower[at - 1]))) continue;
        size_t start = at + key.size();
        if (start >= tag.size()) return {};
        const char quote = tag[start];
        if (quote == '"' || quote == '\'') {
            const size_t end = tag.find(quote, start + 1);
            return tag.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        }
        const size_t end = tag.find_first_of(" \t>", start);
        return tag.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    return {};
}

// The label shows rich text, so ampersands and angle brackets must be escaped to appear as
// written.
QString escaped(const std::string& text) {
    return QString::fromLocal8Bit(text.c_str()).toHtmlEscaped();
}

// tag must be given in lower case, as only the characters of text are lowered. Too little text
// left for the whole tag is no match.
bool starts_tag(const std::string& text, size_t at, const char* tag) {
    const size_t n = std::strlen(tag);
    if (at + n > text.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != tag[i]) return false;
    return true;
}

// Plain text stays as it is; each <a ...>text</a> becomes link number i ("#i" in the label).
Markup parse_markup(const std::string& text) {
    Markup m;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('<', at);
        const bool is_link = open != std::string::npos && (starts_tag(text, open, "<a ") || starts_tag(text, open, "<a>"));
        const size_t tag_end = is_link ? text.find('>', open) : std::string::npos;
        if (!is_link || tag_end == std::string::npos) {
            // A bracket that opens no complete link is taken along as text, so the loop moves on
            // each time: "a < b" gives "a <" and then " b".
            const size_t stop = open == std::string::npos ? text.size() : open + 1;
            m.html += escaped(text.substr(at, stop - at));
            at = stop;
            continue;
        }
        m.html += escaped(text.substr(at, open - at));
        const std::string tag = text.substr(open, tag_end - open);
        // Without an end tag the link text runs to the end of the input; the min() below then
        // keeps the position from passing the size.
        size_t close = tag_end + 1;
        while (close < text.size() && !starts_tag(text, close, "</a>")) ++close;
        Link link{attribute(tag, "href"), attribute(tag, "id")};
        // links.size() is the number of the link about to be added. The link text goes in last, so
        // a %1 inside it is not mistaken for a place to fill.
        m.html += QStringLiteral("<a href=\"#%1\">%2</a>").arg(m.links.size()).arg(escaped(text.substr(tag_end + 1, close - tag_end - 1)));
        m.links.push_back(link);
        at = std::min(text.size(), close + 4);
    }
    // Rich text treats a newline as a blank, so breaks need a tag of their own. The pairs go
    // first, or their carriage returns would be left over.
    m.html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    m.html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return m;
}

// size includes the terminator and must be at least 1: with 48, up to 47 units are copied and the
// rest is cut off.
void copy_wide(WCHAR* out, size_t size, const std::string& text) {
    const std::u16string wide = QString::fromLocal8Bit(text.c_str()).toStdU16String();
    const size_t n = std::min(wide.size(), size - 1);
    std::copy_n(wide.begin(), n, out);
    out[n] = 0;
}

class SysLink : public QLabel {
public:
    SysLink(HWND hwnd, QWidget* parent) : QLabel(parent), hwnd_(hwnd) {
        setTextFormat(Qt::RichText);
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setOpenExternalLinks(false);
        setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        setFocusPolicy(Qt::StrongFocus);
        QObject::connect(this, &QLabel::linkActivated, this, [this](const QString& link) { activated(link); });
    }

    LRESULT message(UINT msg, WPARAM wp, LPARAM lp);

protected:
    // Enter opens the link last used (the first one at the start).
    void keyPressEvent(QKeyEvent* e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !links_.empty()) {
            // activated() reads this flag during the call to choose NM_RETURN; it is cleared
            // afterwards so that the next click reports NM_CLICK.
            by_key_ = true;
            activated(QStringLiteral("#%1").arg(current_));
            by_key_ = false;
            e->accept();
            return;
        }
        QLabel::keyPressEvent(e);
    }

private:
    void set_markup(LPCSTR text) {
        Markup m = parse_markup(text ? text : "");
        links_ = std::move(m.links);
        // Back to the first link, since the old number may lie beyond the new list.
        current_ = 0;
        setText(m.html);
    }

    void activated(const QString& link) {
        bool ok = false;
        // Skips the # before the number. A target that is not the number of an existing link is
        // ignored.
        const int index = link.mid(1).toInt(&ok);
        if (!ok || index < 0 || index >= static_cast<int>(links_.size())) return;
        current_ = index;
        NMLINK nm{};
        fill_item(nm.item, index);
        // The parent gets a pointer to hdr and can read the whole NMLINK through it, because hdr
        // is its first member. The record is on the stack and lasts only for this call.
        notify_parent(hwnd_, nm.hdr, by_key_ ? NM_RETURN : NM_CLICK);
    }

    // Fills in everything, whatever the caller's mask asked for. index is not checked here;
    // activated() and LM_GETITEM do that first.
    void fill_item(LITEM& item, int index) const {
        const Link& link = links_[static_cast<size_t>(index)];
        item.mask = LIF_ITEMINDEX | LIF_STATE | LIF_ITEMID | LIF_URL;
        item.iLink = index;
        item.state = link.state;
        item.stateMask = LIS_FOCUSED | LIS_ENABLED | LIS_VISITED;
        copy_wide(item.szID, MAX_LINKID_TEXT, link.id);
        copy_wide(item.szUrl, L_MAX_URL_LENGTH, link.url);
    }

    HWND hwnd_;
    std::vector<Link> links_;
    bool by_key_ = false;
    int current_ = 0;
};

LRESULT SysLink::message(UINT msg, WPARAM wp, LPARAM lp) {
    auto* item = reinterpret_cast<LITEM*>(lp);
    switch (msg) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) set_markup(cs->lpszName);
        return DefWindowProcA(hwnd_, msg, wp, lp);
    }
    case WM_SETTEXT:
        set_markup(reinterpret_cast<LPCSTR>(lp));
        return DefWindowProcA(hwnd_, msg, wp, lp);
    case WM_SETFONT:
        setFont(font_to_qfont(reinterpret_cast<HFONT>(wp)));
        return DefWindowProcA(hwnd_, msg, wp, lp);
    case LM_GETITEM:
        if (!item || !(item->mask & LIF_ITEMINDEX) || item->iLink < 0 || item->iLink >= static_cast<int>(links_.size())) return FALSE;
        fill_item(*item, item->iLink);
        return TRUE;
    case LM_SETITEM: {
        if (!item || !(item->mask & LIF_ITEMINDEX) || item->iLink < 0 || item->iLink >= static_cast<int>(links_.size())) return FALSE;
        Link& link = links_[static_cast<size_t>(item->iLink)];
        // The label needs no new text, as it holds only the link's number.
        if (item->mask & LIF_URL) link.url = QString::fromStdU16String(item->szUrl).toLocal8Bit().toStdString();
        if (item->mask & LIF_ITEMID) link.id = QString::fromStdU16String(item->szID).toLocal8Bit().toStdString();
        // Only the bits in stateMask change: with LIS_ENABLED stored, a mask and state of
        // LIS_VISITED leave both bits set.
        if (item->mask & LIF_STATE) link.state = (link.state & ~item->stateMask) | (item->state & item->stateMask);
        return TRUE;
    }
    default: return DefWindowProcA(hwnd_, msg, wp, lp);
    }
}

} // namespace

SystemClass syslink_class() {
    return SystemClass{WC_LINKA, widget_procedure<SysLink>,
                       [](HWND hwnd, const CREATESTRUCTA&, QWidget* parent) -> QWidget* { return new SysLink(hwnd, parent); }, 0,
                       nullptr};
}

} // namespace platform::detail

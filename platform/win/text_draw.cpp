// Text output: TextOut and ExtTextOut at a reference point, DrawText laid out in a rectangle.
#include <QFontMetrics>
#include <QStaticText>
#include <QStringList>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/win/dc_internal.h"
#include "platform/platform.h"
#include "platform/win/gdi_records.h"

using namespace platform::gdi;

namespace {

// Laid-out lines kept per thread, in each of two generations: enough for every label of a few
// charts. Kept small because live values and times draw a new line at every window; a line
// still drawn moves on to the newer generation, the rest go when the older one is dropped.
constexpr size_t kLaidOutLineLimit = 256;
constexpr size_t kTextStyleLimit = 64;

struct TextStyle {
    QFont font;
    QFontMetrics metrics;
    int ascent;
    int descent;
    double angle;  // degrees, counter-clockwise on the screen
    int index;     // in the thread's cache
    TextStyle(const Font& record, int at)
        : font(qfont_of(record)),
          metrics(font),
          ascent(metrics.ascent()),
          descent(metrics.descent()),
          angle(record.logfont.lfEscapement / 10.0),
          index(at) {}
    int height() const { return ascent + descent; }
};

// One line of text laid out in one font, with its advance.
struct LaidOutLine {
    QStaticText text;
    int width = 0;
};

// Fonts and lines of text as drawing uses them, made once per thread: charts and panes draw the
// same labels in the same few fonts at every paint, and making a font from a logical font and
// laying out a line cost far more than drawing it.
class TextCache {
public:
    const TextStyle& style(const Font& record) {
        if (generation_ != face_generation() || styles_.size() >= kTextStyleLimit) clear();
        for (const auto& [logfont, style] : styles_)
            if (std::memcmp(&logfont, &record.logfont, sizeof logfont) == 0) return *style;
        styles_.emplace_back(record.logfont, std::make_unique<TextStyle>(record, static_cast<int>(styles_.size())));
        return *styles_.back().second;
    }

    const LaidOutLine& line(const TextStyle& style, const QString& text) {
        LineKey key{style.index, text};
        if (auto it = lines_.find(key); it != lines_.end()) return it->second;
        if (lines_.size() >= kLaidOutLineLimit) {
            older_ = std::move(lines_);
            lines_.clear();
        }
        if (auto node = older_.extract(key)) return lines_.insert(std::move(node)).position->second;
        LaidOutLine laid_out;
        laid_out.width = style.metrics.horizontalAdvance(text);
        laid_out.text.setText(text);
        laid_out.text.setTextFormat(Qt::PlainText);
        laid_out.text.prepare(QTransform(), style.font);
        return lines_.emplace(std::move(key), std::move(laid_out)).first->second;
    }

private:
    struct LineKey {
        int style;
        QString text;
        bool operator==(const LineKey& other) const = default;
    };
    struct LineKeyHash {
        size_t operator()(const LineKey& k) const { return qHash(k.text, static_cast<size_t>(k.style)); }
    };

    void clear() {
        lines_.clear();
        older_.clear();
        styles_.clear();
        generation_ = face_generation();
    }

    unsigned generation_ = face_generation();
    std::vector<std::pair<LOGFONTA, std::unique_ptr<TextStyle>>> styles_;
    std::unordered_map<LineKey, LaidOutLine, LineKeyHash> lines_;
    std::unordered_map<LineKey, LaidOutLine, LineKeyHash> older_;
};

TextCache& text_cache() {
    thread_local ThreadFontStore<TextCache> cache;
    return cache.get();
}

const TextStyle& text_style(const Dc& dc) { return text_cache().style(font_or_default(dc.state.font)); }

int advance_of(const TextStyle& style, const QString& text, const INT* dx) {
    if (!dx) return text_cache().line(style, text).width;
    long long total = 0;
    for (qsizetype i = 0; i < text.size(); ++i) total += dx[i];
    return static_cast<int>(total);
}

// The text listener: a flag read on every line, so drawing pays nothing while none listens.
std::atomic<bool> g_text_heard{false};
std::mutex& g_text_listener_lock = *new std::mutex;
std::function<void(const std::string&)>& g_text_listener = *new std::function<void(const std::string&)>;

void tell_text_drawn(const QString& text) {
    if (!g_text_heard.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> hold(g_text_listener_lock);
    if (g_text_listener) g_text_listener(text.toStdString());
}

// Draws one line whose reference point is (x, y) under the TA_ alignment, turned about that point
// by the font's escapement, as Windows places rotated text. Returns the line's advance.
int draw_line(Dc& dc, QPainter& p, const TextStyle& style, int x, int y, const QString& text, UINT align,
              const INT* dx) {
    tell_text_drawn(text);
    const int width = advance_of(style, text, dx);
    const UINT horizontal = align & (TA_LEFT | TA_RIGHT | TA_CENTER);
    const UINT vertical = align & (TA_TOP | TA_BOTTOM | TA_BASELINE);
    const int left = horizontal == TA_CENTER ? -width / 2 : horizontal == TA_RIGHT ? -width : 0;
    const int baseline = vertical == TA_BASELINE ? 0 : vertical == TA_BOTTOM ? -style.descent : style.ascent;
    p.save();
    p.translate(x, y);
    if (style.angle != 0) p.rotate(-style.angle);
    if (dc.state.bk_mode == OPAQUE)
        p.fillRect(QRect(left, baseline - style.ascent, width, style.height()), to_qcolor(dc.state.bk_colour));
    p.setFont(style.font);
    p.setPen(to_qcolor(dc.state.text_colour));
    if (dx) {
        int pen_x = left;
        for (qsizetype i = 0; i < text.size(); ++i) {
            p.drawText(QPoint(pen_x, baseline), QString(text[i]));
            pen_x += dx[i];
        }
    } else if (style.angle == 0) {
        p.drawStaticText(QPointF(left, baseline - style.ascent), text_cache().line(style, text).text);
    } else {
        p.drawText(QPoint(left, baseline), text);
    }
    p.restore();
    return width;
}

// One line of DrawText: its text with '&' prefixes resolved and the underlined character, if any.
struct TextLine {
    QString text;
    qsizetype underline = -1;
};

TextLine strip_prefixes(const QString& raw, bool keep) {
    TextLine line;
    if (keep) {
        line.text = raw;
        return line;
    }
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == QLatin1Char('&') && i + 1 < raw.size()) {
            ++i;  // "&&" shows one '&'; "&x" underlines x
            if (raw[i] != QLatin1Char('&')) line.underline = line.text.size();
        } else if (raw[i] == QLatin1Char('&')) {
            continue;  // a trailing '&' shows nothing
        }
        line.text.append(raw[i]);
    }
    return line;
}

QStringList split_paragraphs(const QString& text, bool single_line) {
    if (single_line) {
        QString joined = text;
        joined.remove(QLatin1Char('\r'));
        joined.remove(QLatin1Char('\n'));
        return {joined};
    }
    QString unified = text;
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList paragraphs = unified.split(QLatin1Char('\n'));
    // A final line break ends the last line rather than starting an empty one.
    if (paragraphs.size() > 1 && paragraphs.back().isEmpty()) paragraphs.pop_back();
    return paragraphs;
}

// Breaks a line between words so that each piece fits width; a word wider than width stays whole.
std::vector<TextLine> wrap_line(const TextLine& line, const QFontMetrics& metrics, int width) {
    std::vector<TextLine> pieces;
    const QString& text = line.text;
    qsizetype start = 0;
    while (start < text.size() || pieces.empty()) {
        qsizetype end = start;
        qsizetype last_fit = -1;
        while (end < text.size()) {
            qsizetype word_end = end;
            while (word_end < text.size() && text[word_end] == QLatin1Char(' ')) ++word_end;
            while (word_end < text.size() && text[word_end] != QLatin1Char(' ')) ++word_end;
            if (metrics.horizontalAdvance(text.mid(start, word_end - start)) > width && last_fit >= 0) break;
            last_fit = end = word_end;
        }
        TextLine piece;
        piece.text = text.mid(start, end - start);
        if (line.underline >= start && line.underline < end) piece.underline = line.underline - start;
        pieces.push_back(piece);
        start = end;
        while (start < text.size() && text[start] == QLatin1Char(' ')) ++start;  // spaces at a break vanish
        if (end == text.size()) break;
    }
    return pieces;
}

std::vector<TextLine> layout_lines(const QString& text, UINT format, const QFontMetrics& metrics, int width) {
    std::vector<TextLine> lines;
    for (const QString& paragraph : split_paragraphs(text, format & DT_SINGLELINE)) {
        const TextLine line = strip_prefixes(paragraph, format & DT_NOPREFIX);
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
            for (auto& piece : wrap_line(line, metrics, width)) lines.push_back(std::move(piece));
        } else {
            lines.push_back(line);
        }
    }
    if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) {
        for (TextLine& line : lines) {
            if (metrics.horizontalAdvance(line.text) <= width) continue;
            line.text = metrics.elidedText(line.text, Qt::ElideRight, width);
            if (line.underline >= line.text.size() - 1) line.underline = -1;
        }
    }
    return lines;
}

} // namespace

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
    auto dc = find_dc(hdc);
    if (!dc || length < 0 || (!text && length > 0)) return FALSE;
    const UINT align = dc->state.text_align;
    const bool update_cp = align & TA_UPDATECP;
    if (update_cp) {
        x = dc->state.position.x;
        y = dc->state.position.y;
    }
    const TextStyle& style = text_style(*dc);
    const QString decoded = decode_text(text, length);
    Canvas canvas(*dc);
    const int width = canvas.ok() ? draw_line(*dc, canvas.painter(), style, x, y, decoded, align, nullptr)
                                  : advance_of(style, decoded, nullptr);
    if (update_cp) {
        // The position moves along the baseline past the text (back over it for right alignment).
        const UINT horizontal = align & (TA_LEFT | TA_RIGHT | TA_CENTER);
        const int step = horizontal == TA_CENTER ? 0 : horizontal == TA_RIGHT ? -width : width;
        const double radians = style.angle * M_PI / 180.0;
        dc->state.position.x = x + static_cast<LONG>(std::lround(step * std::cos(radians)));
        dc->state.position.y = y - static_cast<LONG>(std::lround(step * std::sin(radians)));
    }
    return TRUE;
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT* dx) {
    auto dc = find_dc(hdc);
    if (!dc || (!text && length > 0)) return FALSE;
    if (dc->state.text_align & TA_UPDATECP) {
        x = dc->state.position.x;
        y = dc->state.position.y;
    }
    Canvas canvas(*dc);
    if (!canvas.ok()) return TRUE;
    QPainter& p = canvas.painter();
    if (rect && (options & ETO_OPAQUE)) p.fillRect(pixel_rect(*rect), to_qcolor(dc->state.bk_colour));
    if (rect && (options & ETO_CLIPPED)) p.setClipRect(pixel_rect(*rect), Qt::IntersectClip);
    if (length == 0) return TRUE;
    const TextStyle& style = text_style(*dc);
    const int width = draw_line(*dc, p, style, x, y, decode_text(text, static_cast<int>(length)), dc->state.text_align, dx);
    if (dc->state.text_align & TA_UPDATECP) dc->state.position.x = x + width;
    return TRUE;
}

int DrawTextA(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format) {
    auto dc = find_dc(hdc);
    if (!dc || !rect || (!text && length != 0)) return 0;
    const TextStyle& style = text_style(*dc);
    const int rect_width = rect->right - rect->left;
    const int rect_height = rect->bottom - rect->top;
    const std::vector<TextLine> lines = layout_lines(decode_text(text, length), format, style.metrics, rect_width);
    const int line_height = style.height() + ((format & DT_EXTERNALLEADING) ? std::max(0, style.metrics.leading()) : 0);
    const int total_height = line_height * static_cast<int>(lines.size());

    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const TextLine& line : lines) widest = std::max(widest, advance_of(style, line.text, nullptr));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total_height;
        return total_height;
    }

    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = rect->top + (rect_height - line_height) / 2;
        else if (format & DT_BOTTOM) y = rect->bottom - line_height;
    }
    const int offset_to_top = y - rect->top;
    Canvas canvas(*dc);
    if (canvas.ok()) {
        QPainter& p = canvas.painter();
        if (!(format & DT_NOCLIP)) p.setClipRect(pixel_rect(*rect), Qt::IntersectClip);
        for (const TextLine& line : lines) {
            const int width = advance_of(style, line.text, nullptr);
            int x = rect->left;
            if (format & DT_CENTER) x = rect->left + (rect_width - width) / 2;
            else if (format & DT_RIGHT) x = rect->right - width;
            draw_line(*dc, p, style, x, y, line.text, TA_LEFT | TA_TOP, nullptr);
            if (line.underline >= 0 && !(format & DT_HIDEPREFIX)) {
                const int from = x + style.metrics.horizontalAdvance(line.text.left(line.underline));
                const int to = from + style.metrics.horizontalAdvance(line.text.mid(line.underline, 1));
                p.fillRect(QRect(from, y + style.ascent + 1, to - from, 1), to_qcolor(dc->state.text_colour));
            }
            y += line_height;
        }
    }
    return (format & (DT_VCENTER | DT_BOTTOM)) && (format & DT_SINGLELINE) ? offset_to_top + total_height : total_height;
}

void platform::set_text_drawn_listener(std::function<void(const std::string& text)> listener) {
    std::lock_guard<std::mutex> hold(g_text_listener_lock);
    g_text_listener = std::move(listener);
    g_text_heard = static_cast<bool>(g_text_listener);
}

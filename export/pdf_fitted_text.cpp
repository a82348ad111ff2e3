// Short texts made to fit their boxes: measured word by word in the page's font, broken into even
// lines, and made smaller only when no number of lines the box holds lets them fit.
#include "export/pdf_fitted_text.h"

#include <cmath>
#include <limits>
#include <vector>

#include "export/pdf_library.h"

namespace {

constexpr float kFitStep = 0.5f;
// Below it a verdict is no longer read at a glance; a text that fits nowhere is set there anyway.
constexpr float kSmallestFit = 6.0f;
constexpr float kFitLeading = 1.15f;   // baseline to baseline, of the size
constexpr float kBaselineLift = 1.5f;  // a line sits the frames' cell padding above the centre
constexpr float kNoFit = std::numeric_limits<float>::infinity();

struct FitWord {
    std::string text;
    float width = 0;          // at a size of one point
    bool line_ends = false;   // a line feed follows it
};

// The words between blanks and line feeds, with their widths at one point.
std::vector<FitWord> fit_words(HPDF_Page page, const std::string& text, float size) {
    std::vector<FitWord> words;
    std::string word;
    auto close_word = [&] {
        if (word.empty()) return;
        words.push_back({word, pdf_text_width(page, word) / size, false});
        word.clear();
    };
    for (const char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            close_word();
            if (c == '\n' && !words.empty()) words.back().line_ends = true;
        } else {
            word += c;
        }
    }
    close_word();
    return words;
}

// The evenest breaks of the words into at most k lines for every k: the widest line of the best
// break (at one point) and where each of its lines starts.
class FitBreaks {
public:
    FitBreaks(const std::vector<FitWord>& words, float blank) : words_(words), blank_(blank) {
        const std::size_t n = words.size();
        widest_.assign(n + 1, std::vector<float>(n + 1, kNoFit));
        from_.assign(n + 1, std::vector<std::size_t>(n + 1, 0));
        widest_[0][0] = 0;
        for (std::size_t k = 1; k <= n; ++k)
            for (std::size_t j = 1; j <= n; ++j)
                for (std::size_t i = 0; i < j; ++i) {
                    const float line = line_width(i, j);
                    const float widest = std::max(widest_[k - 1][i], line);
                    if (widest < widest_[k][j]) {
                        widest_[k][j] = widest;
                        from_[k][j] = i;
                    }
                }
    }

    // The widest line of the best break into k lines or fewer.
    float widest(std::size_t k) const {
        float best = kNoFit;
        for (std::size_t m = 1; m <= k && m < widest_.size(); ++m) best = std::min(best, widest_[m][words_.size()]);
        return best;
    }

    // The lines of the best break into k lines or fewer.
    std::vector<std::string> lines(std::size_t k) const {
        std::size_t best = 1;
        for (std::size_t m = 1; m <= k && m < widest_.size(); ++m)
            if (widest_[m][words_.size()] < widest_[best][words_.size()]) best = m;
        std::vector<std::string> out(best);
        for (std::size_t j = words_.size(), m = best; m > 0; --m) {
            const std::size_t i = from_[m][j];
            for (std::size_t w = i; w < j; ++w) out[m - 1] += (w > i ? " " : "") + words_[w].text;
            j = i;
        }
        return out;
    }

private:
    // Words i to j - 1 on one line; none when a line feed stands between them.
    float line_width(std::size_t i, std::size_t j) const {
        float w = 0;
        for (std::size_t t = i; t < j; ++t) {
            if (t + 1 < j && words_[t].line_ends) return kNoFit;
            w += words_[t].width + (t > i ? blank_ : 0);
        }
        return w;
    }

    const std::vector<FitWord>& words_;
    float blank_;
    std::vector<std::vector<float>> widest_;
    std::vector<std::vector<std::size_t>> from_;
};

// The face's reach above and below its baseline, of the size, as readers measure its letters.
struct FitReach {
    float above, below;
};

FitReach reach_of(HPDF_Font font) {
    const HPDF_Box box = g_hpdf.Font_GetBBox(font);
    return {box.top / 1000, -box.bottom / 1000};
}

// How many lines of a size the box's height holds, from the top of the first to the foot of the
// last; one at least.
std::size_t lines_held(float size, float height, const FitReach& reach) {
    const float one = (reach.above + reach.below) * size;
    if (height <= one) return 1;
    return 1 + static_cast<std::size_t>(std::floor((height - one) / (size * kFitLeading)));
}

} // namespace

float pdf_text_fitted(HPDF_Page page, const std::string& text, float largest, const PdfFitBox& box) {
    HPDF_Font font = g_hpdf.Page_GetCurrentFont(page);
    g_hpdf.Page_SetFontAndSize(page, font, largest);
    const std::vector<FitWord> words = fit_words(page, text, largest);
    if (words.empty()) return largest;
    const FitBreaks breaks(words, pdf_text_width(page, " ") / largest);

    const FitReach reach = reach_of(font);
    float size = largest;
    std::size_t lines = 1;
    for (;; size -= kFitStep) {
        lines = lines_held(size, box.height, reach);
        if (breaks.widest(lines) * size <= box.width || size - kFitStep < kSmallestFit) break;
    }
    // The fewest of those lines that fit.
    while (lines > 1 && breaks.widest(lines - 1) * size <= box.width) --lines;

    g_hpdf.Page_SetFontAndSize(page, font, size);
    const std::vector<std::string> shown = breaks.lines(lines);
    const float step = size * kFitLeading;
    // One line sits where the frames always set it; several are centred on the box by their reach.
    float baseline = box.middle - size / 2 + kBaselineLift;
    if (shown.size() > 1)
        baseline = box.middle + static_cast<float>(shown.size() - 1) * step / 2 - (reach.above - reach.below) * size / 2;
    for (const std::string& line : shown) {
        // A text that fits whole is drawn as it stands.
        const std::string& drawn = shown.size() == 1 && text.find('\n') == std::string::npos ? text : line;
        pdf_text_aligned(page, drawn.c_str(), box.alignment, box.width, box.left, static_cast<int>(baseline));
        baseline -= step;
    }
    pdf_check();
    return size;
}

// Assembles the text table from the rooms' blocks at compile time; a number given twice fails the build.
#include "app/ui_text.h"

#include "app/ui_tables/ui_texts_dcdips.h"
#include "app/ui_tables/ui_texts_dips.h"
#include "app/ui_tables/ui_texts_export.h"
#include "app/ui_tables/ui_texts_graphs.h"
#include "app/ui_tables/ui_texts_ih.h"
#include "app/ui_tables/ui_texts_inrush.h"
#include "app/ui_tables/ui_texts_instpage.h"
#include "app/ui_tables/ui_texts_kind_titles.h"
#include "app/ui_tables/ui_texts_pdf_reports.h"
#include "app/ui_tables/ui_texts_shell.h"
#include "app/ui_tables/ui_texts_setupview.h"
#include "app/ui_tables/ui_texts_test_window.h"
#include "app/ui_tables/ui_texts_verdicts.h"
#include "app/ui_tables/ui_texts_waveform.h"

namespace {

// Merges blocks of numbered texts into one array that is indexed by number, entirely during
// compilation. build fills the array with empty texts, then place_block copies one block after
// another and refuses a number outside 0 to 3999 or a slot that already holds text. The outcome
// travels in Built::ok to the static_assert, and only then is the finished array copied into
// g_ui_text.
template <std::size_t N>
constexpr bool place_block(std::array<const char*, UI_TEXT_COUNT>& table, const UiTextEntry (&block)[N]) {
    for (const UiTextEntry& e : block) {
        if (e.number < 0 || e.number >= UI_TEXT_COUNT || table[static_cast<std::size_t>(e.number)][0] != '\0')
            return false;
        table[static_cast<std::size_t>(e.number)] = e.text;
    }
    return true;
}

constexpr const char k_empty[] = "";

struct Built {
    std::array<const char*, UI_TEXT_COUNT> table;
    bool ok;
};

constexpr Built build() {
    Built b{};
    // Filling comes first because place_block reads the first character of a slot to see whether
    // it is taken, which a null pointer would not allow.
    b.table.fill(k_empty);
    // The && chain stops at the first block that fails, so one build reports one problem without
    // naming the block.
    b.ok = place_block(b.table, k_ui_texts_shell) && place_block(b.table, k_ui_texts_kind_titles) &&
           place_block(b.table, k_ui_texts_instpage) && place_block(b.table, k_ui_texts_setupview) &&
           place_block(b.table, k_ui_texts_test_window) && place_block(b.table, k_ui_texts_graphs) &&
           place_block(b.table, k_ui_texts_verdicts) && place_block(b.table, k_ui_texts_export) &&
           place_block(b.table, k_ui_texts_inrush) && place_block(b.table, k_ui_texts_waveform) &&
           place_block(b.table, k_ui_texts_pdf_reports) && place_block(b.table, k_ui_texts_dips) &&
           place_block(b.table, k_ui_texts_ih) && place_block(b.table, k_ui_texts_dcdips);
    return b;
}

constexpr Built k_built = build();
static_assert(k_built.ok, "a text number is out of range or given twice");

} // namespace

// constinit guarantees there is no start-up initialisation, so other static initialisers can
// already read the table.
constinit const std::array<const char*, UI_TEXT_COUNT> g_ui_text = k_built.table;

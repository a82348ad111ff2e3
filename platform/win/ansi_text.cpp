// Counting and cutting the program's UTF-8 texts.
#include "platform/win/ansi_text.h"

#include <QTextBoundaryFinder>

namespace platform::detail {
namespace {

qsizetype utf8_bytes(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80) return 1;
    if (u < 0x800) return 2;
    if (c.isSurrogate()) return 2;  // a pair makes one four-byte letter
    return 3;
}

} // namespace

qsizetype ansi_bytes(const QString& text) {
    qsizetype n = 0;
    for (QChar c : text) n += utf8_bytes(c);
    return n;
}

qsizetype ansi_fitting_chars(const QString& text, qsizetype max_bytes) {
    if (max_bytes <= 0) return 0;
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
    qsizetype fitting = 0;
    qsizetype bytes = 0;
    qsizetype at = 0;
    for (qsizetype next = letters.toNextBoundary(); next > 0; next = letters.toNextBoundary()) {
        for (qsizetype i = at; i < next; ++i) bytes += utf8_bytes(text.at(i));
        if (bytes > max_bytes) break;
        fitting = at = next;
    }
    return fitting;
}

QByteArray ansi_prefix(const QString& text, qsizetype max_bytes) {
    if (ansi_bytes(text) <= max_bytes) return text.toUtf8();
    return text.left(ansi_fitting_chars(text, max_bytes)).toUtf8();
}

std::string ansi_prefix(const std::string& text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    const QByteArray cut = ansi_prefix(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                                       static_cast<qsizetype>(max_bytes));
    return std::string(cut.constData(), static_cast<std::size_t>(cut.size()));
}

} // namespace platform::detail

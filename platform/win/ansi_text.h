// The program's 8-bit texts are UTF-8: what the layer counts of them is bytes, and where it must
// cut one to fit, it cuts between two letters.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>

namespace platform::detail {

// The bytes text takes as a program text.
qsizetype ansi_bytes(const QString& text);

// How many of text's characters make its longest start that takes at most max_bytes and ends
// between two letters: a letter is never split, nor parted from its accents.
qsizetype ansi_fitting_chars(const QString& text, qsizetype max_bytes);

// text as a program text of at most max_bytes, cut between two letters.
QByteArray ansi_prefix(const QString& text, qsizetype max_bytes);
std::string ansi_prefix(const std::string& text, std::size_t max_bytes);

} // namespace platform::detail
